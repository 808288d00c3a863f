#include "transport/http_client.h"

#include <Poco/Exception.h>
#include <Poco/InflatingStream.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/HTTPRequest.h>
#include <Poco/Net/HTTPResponse.h>
#include <Poco/Net/NameValueCollection.h>
#include <Poco/String.h>
#include <Poco/URI.h>

#include <istream>
#include <sstream>

namespace {

const char* const kUserAgent =
    "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:15.0) Gecko/15.0 Firefox/15.0a1";
constexpr std::size_t kReadStep = 8192;

// Reads the whole stream in fixed steps; false when it grows past the limit.
bool readBounded(std::istream& in, std::string& out) {
    char buffer[kReadStep];
    while (in) {
        in.read(buffer, sizeof buffer);
        const auto got = static_cast<std::size_t>(in.gcount());
        if (out.size() + got > HttpClient::kMaxBodyBytes) return false;
        out.append(buffer, got);
    }
    return in.eof() && !in.bad();
}

bool isGzip(const std::string& body) {
    return body.size() > 3 && static_cast<unsigned char>(body[0]) == 0x1F &&
           static_cast<unsigned char>(body[1]) == 0x8B &&
           static_cast<unsigned char>(body[2]) == 0x08;
}

}  // namespace

bool cookieDomainMatches(const std::string& host, const std::string& domain) {
    if (domain.empty()) return true;
    const std::string wanted = Poco::toLower(domain[0] == '.' ? domain.substr(1) : domain);
    const std::string name = Poco::toLower(host);
    if (name == wanted) return true;
    return name.size() > wanted.size() && name.ends_with(wanted) &&
           name[name.size() - wanted.size() - 1] == '.';
}

bool cookiePathMatches(const std::string& requestPath, const std::string& cookiePath) {
    if (cookiePath.empty() || requestPath == cookiePath) return true;
    if (!requestPath.starts_with(cookiePath)) return false;
    return cookiePath.back() == '/' || requestPath[cookiePath.size()] == '/';
}

HttpClient::HttpClient() = default;

HttpClient::HttpClient(ConnectionTimeouts timeouts) : timeouts_(timeouts) {}

HttpClient::~HttpClient() = default;

std::string HttpClient::Get(std::string address) {
    return Request(GET, std::move(address), {}, {});
}

std::string HttpClient::Request(int method, std::string address, HeaderList headers,
                                std::string body) {
    lastError_.clear();
    try {
        return exchange(method, address, headers, body);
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
                                 const std::string& body) {
    const Poco::URI uri(address);
    std::string target = uri.getPathAndQuery();
    if (target.empty()) target = "/";
    const std::string requestPath = uri.getPath().empty() ? "/" : uri.getPath();

    // A session per request: no connection outlives it, whatever keep-alive says.
    Poco::Net::HTTPClientSession session(uri.getHost(), uri.getPort());
    applyTimeouts(session, timeouts_);
    Poco::Net::HTTPRequest request(
        method == POST ? Poco::Net::HTTPRequest::HTTP_POST : Poco::Net::HTTPRequest::HTTP_GET,
        target, Poco::Net::HTTPMessage::HTTP_1_1);
    for (const auto& [name, value] : headers) request.add(name, value);
    session.setKeepAlive(true);
    request.setKeepAlive(true);
    request.set("User-Agent", kUserAgent);

    // Oldest to newest, names merged without regard to case: the newest
    // passing value wins, the first spelling stays.
    Poco::Net::NameValueCollection cookies;
    for (const auto& cookie : cookieJar_) {
        if (cookieDomainMatches(uri.getHost(), cookie.getDomain()) &&
            cookiePathMatches(requestPath, cookie.getPath()))
            cookies.set(cookie.getName(), cookie.getValue());
    }
    request.setCookies(cookies);

    std::ostream& out = session.sendRequest(request);
    if (method == POST) out.write(body.data(), static_cast<std::streamsize>(body.size()));

    Poco::Net::HTTPResponse response;
    std::istream& in = session.receiveResponse(response);
    if (response.getStatus() != Poco::Net::HTTPResponse::HTTP_OK) {
        lastError_ = "status " + std::to_string(static_cast<int>(response.getStatus()));
        return {};
    }
    std::vector<Poco::Net::HTTPCookie> received;
    response.getCookies(received);
    cookieJar_.insert(cookieJar_.end(), received.begin(), received.end());

    std::string raw;
    if (!readBounded(in, raw)) {
        lastError_ = "reply body too large or cut off";
        return {};
    }
    if (!isGzip(raw)) return raw;

    std::istringstream compressed(raw);
    Poco::InflatingInputStream inflater(compressed, Poco::InflatingStreamBuf::STREAM_GZIP);
    std::string inflated;
    if (!readBounded(inflater, inflated)) {
        lastError_ = "inflated body too large or broken";
        return {};
    }
    return inflated;
}

std::string HttpClient::GetCookie(std::string name) const {
    for (const auto& cookie : cookieJar_) {
        if (cookie.getName() == name) return cookie.getValue();
    }
    return {};
}
