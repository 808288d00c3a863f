#pragma once

#include <Poco/Net/HTTPCookie.h>
#include <Poco/Net/NameValueCollection.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/installation_settings.h"

namespace Poco::Net {
class HTTPServer;
}

namespace sim {

// One request as a handler and the tests see it.
struct HttpExchange {
    std::string method;
    std::string path;
    std::string rawQuery;
    Poco::Net::NameValueCollection headers;
    std::string body;

    // Percent-decoded value of a query key; "" when absent.
    std::string queryValue(const std::string& key) const;
    // Value of a cookie the client sent; "" when absent.
    std::string cookie(const std::string& name) const;
};

struct HttpReply {
    int status = 200;
    std::string contentType = "text/html";
    std::string body;
    std::vector<Poco::Net::HTTPCookie> cookies;
};

// Faults the server applies to every reply, whatever the handler answered.
enum class FaultMode {
    None,
    EmptyBody,
    Status500,
    RedirectWithCookie,  // 302 that sets the cookie "redirected"
    GzipBody,            // the handler's body, gzip-compressed
    BrokenGzip,          // a gzip head followed by an invalid stream
    OversizedBody,       // more bytes than any client accepts
    Silent,              // accepts the request and never answers
};

// What the server holds on to at most, so that no client can exhaust it.
struct ServerLimits {
    // A larger body is refused with 413 before it is read.
    std::size_t maxRequestBody = 1024 * 1024;
    // The request history drops its oldest requests beyond this many bytes.
    std::size_t rememberedBytes = 16 * 1024 * 1024;
    // A request that stops arriving for this long is given up (408, or the
    // connection closed while its head is incomplete); sends wait as long.
    std::chrono::milliseconds requestTimeout{5000};
};

// A real HTTP server on 127.0.0.1 with an ephemeral port. Handlers are
// registered by exact path (before or after start); other paths answer 404.
// Each area of the local world registers its own handlers from its own
// files, e.g. WebLoginWorld(server) adds "/check", "/getimage", "/login".
class LocalHttpServer {
  public:
    using Handler = std::function<void(const HttpExchange&, HttpReply&)>;

    static constexpr std::uint64_t kOversizedBytes = 64ull * 1024 * 1024 + 64 * 1024;

    explicit LocalHttpServer(ServerLimits limits = {});
    ~LocalHttpServer();
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void handle(const std::string& path, Handler handler);
    void setFaultMode(FaultMode mode);

    void start();
    void stop();

    std::uint16_t port() const;
    // "127.0.0.1:<port>", the form host settings take.
    std::string hostAndPort() const;
    // "http://127.0.0.1:<port>"
    std::string baseUrl() const;

    // The latest requests, oldest first: at most kRememberedRequests and at
    // most the limits' rememberedBytes. Refused requests are not among them.
    std::vector<HttpExchange> receivedRequests() const;
    static constexpr std::size_t kRememberedRequests = 256;

    class Dispatcher;

  private:
    friend class Dispatcher;
    void serve(const HttpExchange& exchange, HttpReply& reply, FaultMode& fault);
    void remember(const HttpExchange& exchange);
    void waitWhileSilent();

    const ServerLimits limits_;
    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    std::deque<HttpExchange> received_;
    std::size_t receivedBytes_ = 0;
    FaultMode faultMode_ = FaultMode::None;
    bool stopping_ = false;
    std::condition_variable silentWake_;
    std::unique_ptr<Poco::Net::HTTPServer> server_;
};

// Installation settings that point the program's game data, web login,
// game web, update and notice hosts at `server`.
InstallationSettings settingsFor(const LocalHttpServer& server);

}  // namespace sim
