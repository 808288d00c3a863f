/*
 * Performs one HTTP GET or POST per call over a session opened just for that call. It sends the
 * cookies held in the client's jar for the host and path, and it stores the cookies of OK replies.
 * Request wraps exchange and turns every exception into an empty result, leaving the error text in
 * lastError_ and marking ExchangeStopped separately through stopped_. A body is read up to a size
 * limit and, when it starts with the gzip header, is inflated under the same limit.
 */
#include "transport/http_client.h"

#include <Poco/Exception.h>
#include <Poco/InflatingStream.h>
#include <Poco/MemoryStream.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/URI.h>

#include <cstdint>

#include "transport/exchange_session.h"

namespace {

const char* const kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:15.0) Gecko/15.0 Firefox/15.0a1";

// Requiring more than three bytes also guarantees that the four-byte size trailer read by
// inflateGzip exists, so its size() - 4 cannot wrap.
bool isGzip(const std::string& body) {
    return body.size() > 3 && static_cast<unsigned char>(body[0]) == 0x1F &&
           static_cast<unsigned char>(body[1]) == 0x8B &&
           static_cast<unsigned char>(body[2]) == 0x08;
}

// The stream's last four bytes state the inflated size modulo 2^32; within
// the limit that is the size itself. So the result is allocated once, while
// the compressed body is read in place: at most the two bodies are held. A
// stream that inflates to any other size is broken (or has more than one
// member, which would be inflated only in part) and is refused.
std::string inflateGzip(const std::string& compressed, std::size_t limit) {
    // The trailer is little-endian: each byte enters at the top and the earlier ones shift down,
    // so trailing bytes 10 00 00 00 (hex) give 16.
    std::uint32_t stated = 0;
    for (std::size_t i = compressed.size() - 4; i < compressed.size(); ++i)
        stated = stated >> 8 | static_cast<std::uint32_t>(static_cast<unsigned char>(compressed[i]))
                                   << 24;
    if (stated > limit)
        throw Poco::DataFormatException("inflated body larger than " + std::to_string(limit) +
                                        " bytes");

    Poco::MemoryInputStream source(compressed.data(), compressed.size());
    Poco::InflatingInputStream inflater(source, Poco::InflatingStreamBuf::STREAM_GZIP);
    std::string inflated(stated, '\0');
    inflater.read(inflated.data(), static_cast<std::streamsize>(stated));
    const bool whole = inflater.gcount() == static_cast<std::streamsize>(stated);
    // One extra read must return nothing; a byte here means the stream inflates past its stated
    // size.
    char beyond = 0;
    inflater.read(&beyond, 1);
    if (!whole || inflater.gcount() != 0 || inflater.bad())
        throw Poco::DataFormatException("gzip body broken or not of its stated size");
    return inflated;
}

}  // namespace

HttpClient::HttpClient() = default;

HttpClient::HttpClient(ConnectionTimeouts timeouts) : timeouts_(timeouts) {}

HttpClient::~HttpClient() = default;

std::string HttpClient::Get(std::string address, std::size_t bodyLimit) {
    return Request(GET, std::move(address), {}, {}, bodyLimit);
}

std::string HttpClient::Request(int method, std::string address, HeaderList headers,
                                std::string body, std::size_t bodyLimit) {
    // Both are reset on each call, so they describe only the latest request.
    lastError_.clear();
    stopped_ = false;
    try {
        return exchange(method, address, headers, body, bodyLimit);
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

std::string HttpClient::exchange(int method, const std::string& address, const HeaderList& headers,
                                 const std::string& body, std::size_t bodyLimit) {
    const Poco::URI uri(address);
    std::string target = uri.getPathAndQuery();
    // The request line takes the path plus the query, defaulting to "/", while cookie matching
    // below uses the path alone.
    if (target.empty()) target = "/";
    const std::string requestPath = uri.getPath().empty() ? "/" : uri.getPath();

    // A session per request: no connection outlives it, whatever keep-alive says.
    ExchangeSession session(uri.getHost(), uri.getPort(), timeouts_);
    Poco::Net::HTTPRequest request(
        method == POST ? Poco::Net::HTTPRequest::HTTP_POST : Poco::Net::HTTPRequest::HTTP_GET,
        target, Poco::Net::HTTPMessage::HTTP_1_1);
    for (const auto& [name, value] : headers) request.add(name, value);
    session.setKeepAlive(true);
    request.setKeepAlive(true);
    request.set("User-Agent", kUserAgent);
    request.setCookies(cookieJar_.cookiesFor(uri.getHost(), requestPath));

    std::ostream& out = session.sendRequest(request);
    if (method == POST) out.write(body.data(), static_cast<std::streamsize>(body.size()));

    Poco::Net::HTTPResponse response;
    session.receiveResponse(response);
    // Any status but 200 ends the exchange with an empty result before cookies are stored or the
    // body is read; Request then returns that empty string with lastError_ still set.
    if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) {
        lastError_ = "status " + std::to_string(static_cast<int>(response.getStatus()));
        return {};
    }
    std::vector<Poco::Net::HTTPCookie> received;
    response.getCookies(received);
    cookieJar_.store(received, uri.getHost());

    std::string raw = session.readBody(response, bodyLimit);
    // A body without the gzip header is returned as read; a gzip body is checked against the limit
    // a second time, by its inflated size.
    if (!isGzip(raw)) return raw;
    return inflateGzip(raw, bodyLimit);
}

std::string HttpClient::GetCookie(std::string name) const { return cookieJar_.valueOf(name); }
