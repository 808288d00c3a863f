#pragma once

#include <Poco/Net/HTTPCookie.h>
#include <Poco/Net/NameValueCollection.h>

#include <chrono>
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

namespace Poco {
class ThreadPool;
namespace Net {
class TCPServer;
}  // namespace Net
}  // namespace Poco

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
    Silent,              // accepts the request and never answers (until the client leaves)
};

// What the server holds on to at most, so that no client can exhaust it.
struct ServerLimits {
    // A larger body is refused with 413 before it is read.
    std::size_t maxRequestBody = 1024 * 1024;
    // The request history drops its oldest requests beyond this many bytes.
    std::size_t rememberedBytes = 16 * 1024 * 1024;
    // A request must arrive whole within this long of its connection being
    // accepted, however it trickles: past it, a request whose head has come
    // is answered 408, any other connection is closed. A connection still
    // open (a reply not taken) as long again after that is closed.
    std::chrono::milliseconds requestTimeout{10000};
    // Connections held at once, served or waiting for one of the server's
    // threads; more are closed as soon as they are accepted.
    std::size_t maxConnections = 1024;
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

    // Connections it serves at once; the others held wait for a thread.
    static constexpr int kThreads = 32;

    class Dispatcher;
    class Connections;

  private:
    friend class Dispatcher;
    void serve(const HttpExchange& exchange, HttpReply& reply, FaultMode& fault);
    void remember(const HttpExchange& exchange);

    const ServerLimits limits_;
    mutable std::mutex mutex_;
    std::map<std::string, Handler> handlers_;
    std::deque<HttpExchange> received_;
    std::size_t receivedBytes_ = 0;
    FaultMode faultMode_ = FaultMode::None;
    std::unique_ptr<Connections> connections_;
    std::unique_ptr<Poco::ThreadPool> threads_;
    std::unique_ptr<Poco::Net::TCPServer> server_;
};

// Installation settings that point the program's game data, web login,
// game web, update and notice hosts at `server`.
InstallationSettings settingsFor(const LocalHttpServer& server);

}  // namespace sim
