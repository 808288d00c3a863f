#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "http/connection_timeouts.h"
#include "http/cookie_jar.h"

// The program's one HTTP client: browser-like requests, a cookie jar of its
// own that is sent back with every later request, gzip bodies inflated; and
// plain GETs, which send no header but Host.
class HttpClient {
  public:
    enum Method { GET = 0, POST = 1 };
    using HeaderList = std::vector<std::pair<std::string, std::string>>;

    // Bodies (raw or inflated) above this size are refused, unless a request
    // names its own limit.
    static constexpr std::size_t kMaxBodyBytes = 64u * 1024u * 1024u;

    HttpClient();
    explicit HttpClient(ConnectionTimeouts timeouts);
    ~HttpClient();

    // The reply body of a 200 reply; "" on every failure (see lastError()).
    std::string Request(int method, std::string address, HeaderList headers, std::string body,
                        std::size_t bodyLimit = kMaxBodyBytes);
    std::string Get(std::string address, std::size_t bodyLimit = kMaxBodyBytes);
    // A GET with no header but Host: no User-Agent, no Connection, no
    // Cookie (a reply's cookies still go into the jar). Deadline, framing
    // checks and body limits as Get.
    std::string PlainGet(std::string address, std::size_t bodyLimit = kMaxBodyBytes);
    // Value of the oldest jar entry with exactly this name; "" when none.
    std::string GetCookie(std::string name) const;

    // Why the last request gave "" (empty after a success).
    const std::string& lastError() const { return lastError_; }
    // True when the last request was given up because the calling thread's
    // stop was requested (StopSignal::current()): no fault of the server.
    bool stopped() const { return stopped_; }
    const CookieJar& cookieJar() const { return cookieJar_; }

  private:
    // What a request carries besides its own headers: Browser, keep-alive,
    // the User-Agent and the jar's cookies; Plain, nothing.
    enum class Style { Browser, Plain };

    std::string perform(Style style, int method, const std::string& address,
                        const HeaderList& headers, const std::string& body, std::size_t bodyLimit);
    std::string exchange(Style style, int method, const std::string& address,
                         const HeaderList& headers, const std::string& body, std::size_t bodyLimit);

    CookieJar cookieJar_;
    ConnectionTimeouts timeouts_;
    std::string lastError_;
    bool stopped_ = false;
};
