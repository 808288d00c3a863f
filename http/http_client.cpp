#include "http/http_client.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/String.h>
#include <Poco/URI.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <memory>

#include "http/exchange_session.h"

namespace {

const char* const kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:15.0) Gecko/15.0 Firefox/15.0a1";

bool isGzip(const std::string& body) {
    return body.size() > 3 && static_cast<unsigned char>(body[0]) == 0x1F &&
           static_cast<unsigned char>(body[1]) == 0x8B &&
           static_cast<unsigned char>(body[2]) == 0x08;
}

// A body may hold several gzip members one after another, each with its own
// trailer; all of them are inflated, each checked against its trailer by
// zlib. The last four bytes state the last member's inflated size modulo
// 2^32; for the usual single member within the limit that is the size of
// the whole result, so it is allocated once while the compressed body is
// read in place: at most the two bodies are held. Only further members make
// the result grow beyond that first guess.
std::string inflateGzip(const std::string& compressed, std::size_t limit) {
    std::uint32_t stated = 0;
    for (std::size_t i = compressed.size() - 4; i < compressed.size(); ++i)
        stated = stated >> 8 | static_cast<std::uint32_t>(static_cast<unsigned char>(compressed[i]))
                                   << 24;
    const auto tooLarge = [limit] {
        return Poco::DataFormatException("inflated body larger than " + std::to_string(limit) +
                                         " bytes");
    };
    if (stated > limit) throw tooLarge();

    z_stream stream{};
    // 16: gzip framing only, so bytes after a member that do not start
    // another one fail as a bad header.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        throw Poco::RuntimeException("cannot start inflating");
    const std::unique_ptr<z_stream, int (*)(z_stream*)> cleanup(&stream, inflateEnd);
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(compressed.size());

    std::string inflated(stated, '\0');
    std::size_t produced = 0;
    for (;;) {
        // With the result full, one spare byte tells whether more is coming.
        char spare = 0;
        const bool full = produced == inflated.size();
        stream.next_out = reinterpret_cast<Bytef*>(full ? &spare : inflated.data() + produced);
        stream.avail_out = full ? 1 : static_cast<uInt>(inflated.size() - produced);
        const int result = inflate(&stream, Z_NO_FLUSH);
        if (full && stream.avail_out == 0) {
            if (inflated.size() >= limit) throw tooLarge();
            inflated.resize(std::min(std::max<std::size_t>(2 * inflated.size(), 4096), limit));
            inflated[produced++] = spare;
        } else if (!full) {
            produced = inflated.size() - stream.avail_out;
        }
        if (result == Z_STREAM_END) {
            if (stream.avail_in == 0) break;
            inflateReset(&stream);
        } else if (result != Z_OK && result != Z_BUF_ERROR) {
            throw Poco::DataFormatException("gzip body broken",
                                            stream.msg ? stream.msg : std::to_string(result));
        } else if (stream.avail_out != 0 && (result == Z_BUF_ERROR || stream.avail_in == 0)) {
            throw Poco::DataFormatException("gzip body cut short");
        }
    }
    inflated.resize(produced);
    return inflated;
}

}  // namespace

HttpClient::HttpClient() = default;

HttpClient::HttpClient(ConnectionTimeouts timeouts) : timeouts_(timeouts) {}

HttpClient::~HttpClient() = default;

std::string HttpClient::Get(std::string address, std::size_t bodyLimit) {
    return Request(GET, std::move(address), {}, {}, bodyLimit);
}

std::string HttpClient::PlainGet(std::string address, std::size_t bodyLimit) {
    return perform(Style::Plain, GET, address, {}, {}, bodyLimit);
}

std::string HttpClient::Request(int method, std::string address, HeaderList headers,
                                std::string body, std::size_t bodyLimit) {
    return perform(Style::Browser, method, address, headers, body, bodyLimit);
}

std::string HttpClient::perform(Style style, int method, const std::string& address,
                                const HeaderList& headers, const std::string& body,
                                std::size_t bodyLimit) {
    lastError_.clear();
    stopped_ = false;
    try {
        return exchange(style, method, address, headers, body, bodyLimit);
    } catch (const ExchangeStopped& e) {
        lastError_ = e.displayText();
        stopped_ = true;
    } catch (const Poco::Exception& e) {
        lastError_ = e.displayText();
    } catch (const std::exception& e) {
        lastError_ = e.what();
    } catch (...) {
        lastError_ = "unknown failure";
    }
    return {};
}

std::string HttpClient::exchange(Style style, int method, const std::string& address,
                                 const HeaderList& headers, const std::string& body,
                                 std::size_t bodyLimit) {
    const Poco::URI uri(address);
    std::string target = uri.getPathAndQuery();
    if (target.empty()) target = "/";
    const std::string requestPath = uri.getPath().empty() ? "/" : uri.getPath();

    // A session per request: no connection outlives it, whatever keep-alive says.
    ExchangeSession session(uri.getHost(), uri.getPort(), timeouts_);
    Poco::Net::HTTPRequest request(
        method == POST ? Poco::Net::HTTPRequest::HTTP_POST : Poco::Net::HTTPRequest::HTTP_GET,
        target, Poco::Net::HTTPMessage::HTTP_1_1);
    for (const auto& [name, value] : headers) request.add(name, value);
    // Also for a plain request: a session without keep-alive would add
    // "Connection: close" of its own.
    session.setKeepAlive(true);
    if (style == Style::Browser) {
        request.setKeepAlive(true);
        request.set("User-Agent", kUserAgent);
        // No cookie for this host: no Cookie header at all.
        if (const auto cookies = cookieJar_.cookiesFor(uri.getHost(), requestPath);
            !cookies.empty())
            request.setCookies(cookies);
    }

    std::ostream& out = session.sendRequest(request);
    if (method == POST) out.write(body.data(), static_cast<std::streamsize>(body.size()));

    Poco::Net::HTTPResponse response;
    session.receiveResponse(response);
    if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) {
        lastError_ = "status " + std::to_string(static_cast<int>(response.getStatus()));
        return {};
    }
    std::vector<std::string> setCookies;
    for (auto it = response.find(Poco::Net::HTTPResponse::SET_COOKIE);
         it != response.end() &&
         Poco::icompare(it->first, Poco::Net::HTTPResponse::SET_COOKIE) == 0;
         ++it)
        setCookies.push_back(it->second);
    cookieJar_.store(setCookies, uri.getHost());

    std::string raw = session.readBody(response, bodyLimit);
    if (!isGzip(raw)) return raw;
    return inflateGzip(raw, bodyLimit);
}

std::string HttpClient::GetCookie(std::string name) const { return cookieJar_.valueOf(name); }
