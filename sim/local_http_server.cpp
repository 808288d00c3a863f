/*
 * Runs a loopback HTTP server on Poco that hands each request to the handler registered for its
 * path, records what it received, and can spoil replies in a chosen fault mode. An accepted socket
 * passes Admission, which registers it in Connections with a deadline, and TrackedConnection
 * removes it when the connection object is destroyed. The Dispatcher marks the head as read,
 * copies the request into an HttpExchange and reads the body within a size limit; serve then picks
 * the handler and the fault under the mutex, and the fault is applied to the reply. A watcher
 * thread cuts connections whose deadline passes, and stop shuts down accepting, then every
 * connection, then the pool.
 */
#include "sim/local_http_server.h"

#include <Poco/DeflatingStream.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServerConnection.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequestImpl.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/TCPServer.h>
#include <Poco/StringTokenizer.h>
#include <Poco/ThreadPool.h>
#include <Poco/URI.h>

#include <algorithm>
#include <condition_variable>
#include <optional>
#include <sstream>
#include <thread>
#include <unordered_map>

namespace sim {

namespace {

// close writes the gzip trailer, so the output is complete only after it.
std::string gzip(const std::string& plain) {
    std::ostringstream out;
    Poco::DeflatingOutputStream deflater(out, Poco::DeflatingStreamBuf::STREAM_GZIP);
    deflater << plain;
    deflater.close();
    return out.str();
}

// A valid gzip head followed by a deflate block of the reserved type.
std::string brokenGzip() {
    return std::string("\x1F\x8B\x08\x00\x00\x00\x00\x00\x00\x03", 10) + std::string(64, '\xFF');
}

// Announces kOversizedBytes, then writes 64 KiB chunks until that many are counted as sent or the
// stream fails, as when the client hangs up.
void writeOversized(Poco::Net::HTTPServerResponse& response) {
    response.setContentLength64(LocalHttpServer::kOversizedBytes);
    std::ostream& out = response.send();
    const std::string chunk(64 * 1024, 'x');
    for (std::uint64_t sent = 0; sent < LocalHttpServer::kOversizedBytes && out;
         sent += chunk.size())
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

// The summed string sizes of a stored request, which the remembered-bytes bound is measured in.
std::size_t sizeOf(const HttpExchange& exchange) {
    std::size_t size = exchange.method.size() + exchange.path.size() + exchange.rawQuery.size() +
                       exchange.body.size();
    for (const auto& [name, value] : exchange.headers) size += name.size() + value.size();
    return size;
}

// A plain-text reply whose body is the status's standard reason phrase.
HttpReply refusal(Poco::Net::HTTPResponse::HTTPStatus status) {
    HttpReply reply;
    reply.status = status;
    reply.contentType = "text/plain";
    reply.body = Poco::Net::HTTPResponse::getReasonForStatus(status);
    return reply;
}

// The body up to `limit` bytes; a refusal instead when it is larger, or when
// it stops short of what it announced (its sender went quiet past the
// time-out, which leaves the stream bad).
std::optional<HttpReply> readBody(Poco::Net::HTTPServerRequest& request, std::size_t limit,
                                  std::string& body) {
    using Poco::Net::HTTPResponse;
    // A length announced over the limit is refused before any byte is read.
    const std::streamsize announced = request.getContentLength64();
    if (announced != HTTPResponse::UNKNOWN_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(announced) > limit)
        return refusal(HTTPResponse::HTTP_REQUESTENTITYTOOLARGE);
    std::istream& in = request.stream();
    char chunk[16 * 1024];
    // A final short read fails the stream but leaves gcount above zero, so those bytes are still
    // kept.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        body.append(chunk, static_cast<std::size_t>(in.gcount()));
        // Checked after each piece, so a body without an announced length stops at most one piece
        // past the limit.
        if (body.size() > limit) return refusal(HTTPResponse::HTTP_REQUESTENTITYTOOLARGE);
    }
    if (in.bad() || (announced != HTTPResponse::UNKNOWN_CONTENT_LENGTH &&
                     body.size() != static_cast<std::uint64_t>(announced)))
        return refusal(HTTPResponse::HTTP_REQUEST_TIMEOUT);
    return std::nullopt;
}

// Until the client closes the connection, or the server shuts it down.
void awaitClose(Poco::Net::StreamSocket& socket) {
    char sink[512];
    try {
        for (;;) {
            // Polls once a second, so a shutdown from the server ends the wait; a zero-byte read
            // (the client closed) or an exception ends it too.
            if (socket.poll(Poco::Timespan(1, 0), Poco::Net::Socket::SELECT_READ) &&
                socket.receiveBytes(sink, sizeof sink) <= 0)
                return;
        }
    } catch (const Poco::Exception&) {
    }
}

void send(Poco::Net::HTTPServerResponse& response, const HttpReply& reply) {
    response.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status));
    response.setContentType(reply.contentType);
    for (const auto& cookie : reply.cookies) response.addCookie(cookie);
    response.sendBuffer(reply.body.data(), reply.body.size());
}

}  // namespace

// Parsed through Poco's URI; an undecodable query and a missing key both give the empty string,
// and among repeated keys the first wins.
std::string HttpExchange::queryValue(const std::string& key) const {
    try {
        for (const auto& [name, value] : Poco::URI("/?" + rawQuery).getQueryParameters()) {
            if (name == key) return value;
        }
    } catch (const Poco::Exception&) {
    }
    return {};
}

// Pairs are split on ';' and trimmed; the name must match exactly, and the value is everything
// after the first '='.
std::string HttpExchange::cookie(const std::string& name) const {
    Poco::StringTokenizer pairs(
        headers.get("Cookie", ""), ";",
        Poco::StringTokenizer::TOK_TRIM | Poco::StringTokenizer::TOK_IGNORE_EMPTY);
    for (const auto& pair : pairs) {
        const auto equals = pair.find('=');
        if (equals != std::string::npos && pair.substr(0, equals) == name)
            return pair.substr(equals + 1);
    }
    return {};
}

// Every connection from its accept to its end: admits at most `limit` at
// once and, on a thread of its own, cuts each one off at its time.
class LocalHttpServer::Connections {
  public:
    // Sockets wait in real time, whatever clock the world keeps.
    using Clock = std::chrono::steady_clock;

    // The watcher thread starts here and loops until closeAll sets stopping_, which is why the
    // destructor calls closeAll before join.
    Connections(std::size_t limit, std::chrono::milliseconds timeout)
        : limit_(limit), timeout_(timeout), watcher_([this] { watch(); }) {}
    ~Connections() {
        closeAll();
        watcher_.join();
    }
    Connections(const Connections&) = delete;
    Connections& operator=(const Connections&) = delete;

    // False beyond the limit: the connection is then closed at once.
    bool admit(const Poco::Net::StreamSocket& socket) {
        std::lock_guard lock(mutex_);
        if (stopping_ || open_.size() >= limit_) return false;
        const Clock::time_point deadline = Clock::now() + timeout_;
        open_.emplace(socket.impl(), Entry{socket, deadline});
        // The watcher needs waking only when this deadline comes before the one it already sleeps
        // until.
        if (deadline < watchedUntil_) wake_.notify_one();
        return true;
    }
    // Its head has come: at its time only its reading is cut, so that it
    // can still be answered. False when it was cut off already (what came
    // of its head may be a part).
    bool headRead(const Poco::Net::StreamSocket& socket) {
        std::lock_guard lock(mutex_);
        const auto it = open_.find(socket.impl());
        // A connection the watcher has already moved past Head is not served.
        if (it == open_.end() || it->second.stage != Stage::Head) return false;
        it->second.stage = Stage::Body;
        return true;
    }
    // The world's silent fault holds it until the client leaves.
    void untimed(const Poco::Net::StreamSocket& socket) {
        std::lock_guard lock(mutex_);
        // A deadline of max is never reached, so the watcher leaves it alone.
        if (auto it = open_.find(socket.impl()); it != open_.end())
            it->second.deadline = Clock::time_point::max();
    }
    void ended(const Poco::Net::StreamSocket& socket) {
        std::lock_guard lock(mutex_);
        // Called from TrackedConnection's destructor, so the entry goes with its connection.
        open_.erase(socket.impl());
    }
    // Shuts every connection down, so that each thread serving one ends;
    // admits none after.
    void closeAll() {
        std::lock_guard lock(mutex_);
        // Under the lock, so admit refuses any later socket and the watcher's loop ends once
        // notified.
        stopping_ = true;
        for (auto& [impl, entry] : open_) shutDown(entry);
        wake_.notify_one();
    }

  private:
    // Head: waiting for the request head; Body: reading the body; Late: reading cut, a reply still
    // allowed; Closed: shut down both ways.
    enum class Stage { Head, Body, Late, Closed };
    struct Entry {
        Poco::Net::StreamSocket socket;
        Clock::time_point deadline;
        Stage stage = Stage::Head;
    };

    void watch() {
        std::unique_lock lock(mutex_);
        // Each pass cuts what has expired and sleeps until the earliest remaining deadline, or
        // until notified when no entry has one.
        while (!stopping_) {
            const Clock::time_point now = Clock::now();
            watchedUntil_ = Clock::time_point::max();
            for (auto& [impl, entry] : open_) {
                // cut gives the entry a new deadline first, so the minimum taken next already
                // counts it.
                if (entry.deadline <= now) cut(entry, now);
                watchedUntil_ = std::min(watchedUntil_, entry.deadline);
            }
            if (watchedUntil_ == Clock::time_point::max())
                wake_.wait(lock);
            else
                wake_.wait_until(lock, watchedUntil_);
        }
    }

    // A body still arriving: its reading ends (it is answered 408) and the
    // rest gets as long again. Anything else: the connection ends.
    void cut(Entry& entry, Clock::time_point now) {
        // With a 5 s timeout, a body still arriving at 5 s has its reading shut and gets until 10
        // s to be answered; at 10 s its stage is Late, so it is shut down.
        if (entry.stage != Stage::Body) {
            shutDown(entry);
            return;
        }
        entry.stage = Stage::Late;
        entry.deadline = now + timeout_;
        try {
            entry.socket.shutdownReceive();
        } catch (const Poco::Exception&) {
        }
    }

    // Poco's threads block SIGPIPE, so their writes after this fail plainly.
    static void shutDown(Entry& entry) {
        entry.stage = Stage::Closed;
        entry.deadline = Clock::time_point::max();
        try {
            entry.socket.shutdown();
        } catch (const Poco::Exception&) {
        }
    }

    const std::size_t limit_;
    const Clock::duration timeout_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool stopping_ = false;
    Clock::time_point watchedUntil_ = Clock::time_point::max();
    std::unordered_map<const Poco::Net::SocketImpl*, Entry> open_;
    std::thread watcher_;  // last: it starts once the rest is there
};

namespace {

// Puts Connections::admit into Poco's accept path; a false answer makes the TCP server drop the
// socket.
class Admission : public Poco::Net::TCPServerConnectionFilter {
  public:
    explicit Admission(LocalHttpServer::Connections& connections) : connections_(connections) {}
    bool accept(const Poco::Net::StreamSocket& socket) override {
        return connections_.admit(socket);
    }

  private:
    LocalHttpServer::Connections& connections_;
};

// An HTTP connection that reports its end to the connections it was admitted by.
class TrackedConnection : public Poco::Net::HTTPServerConnection {
  public:
    TrackedConnection(const Poco::Net::StreamSocket& socket,
                      const Poco::Net::HTTPServerParams::Ptr& params,
                      const Poco::Net::HTTPRequestHandlerFactory::Ptr& factory,
                      LocalHttpServer::Connections& connections)
        : HTTPServerConnection(socket, params, factory), connections_(connections) {}
    // Runs when Poco is done with the connection, including after the watcher shut it down.
    ~TrackedConnection() override { connections_.ended(socket()); }
    TrackedConnection(const TrackedConnection&) = delete;
    TrackedConnection& operator=(const TrackedConnection&) = delete;

  private:
    LocalHttpServer::Connections& connections_;
};

class TrackedConnectionFactory : public Poco::Net::TCPServerConnectionFactory {
  public:
    TrackedConnectionFactory(Poco::Net::HTTPServerParams::Ptr params,
                             Poco::Net::HTTPRequestHandlerFactory::Ptr factory,
                             LocalHttpServer::Connections& connections)
        : params_(std::move(params)), factory_(std::move(factory)), connections_(connections) {}
    // Each accepted socket gets its own TrackedConnection, all sharing the params, the handler
    // factory and the Connections.
    Poco::Net::TCPServerConnection* createConnection(
        const Poco::Net::StreamSocket& socket) override {
        return new TrackedConnection(socket, params_, factory_, connections_);
    }

  private:
    Poco::Net::HTTPServerParams::Ptr params_;
    Poco::Net::HTTPRequestHandlerFactory::Ptr factory_;
    LocalHttpServer::Connections& connections_;
};

}  // namespace

class LocalHttpServer::Dispatcher : public Poco::Net::HTTPRequestHandler,
                                    public Poco::Net::HTTPRequestHandlerFactory {
  public:
    explicit Dispatcher(LocalHttpServer& owner) : owner_(owner) {}

    // One Dispatcher acts as the factory; each request gets a fresh one that shares the owner.
    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
        return new Dispatcher(owner_);
    }

    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override {
        // Requests come only from the HTTP connections this server makes.
        Poco::Net::StreamSocket& socket =
            static_cast<Poco::Net::HTTPServerRequestImpl&>(request).socket();
        // If it was cut off while reading its head, no reply is sent.
        if (!owner_.connections_->headRead(socket)) return;
        HttpExchange exchange;
        exchange.method = request.getMethod();
        const Poco::URI uri(request.getURI());
        exchange.path = uri.getPath();
        exchange.rawQuery = uri.getRawQuery();
        for (const auto& [name, value] : request) exchange.headers.add(name, value);
        // A body that is too large or incomplete is answered 413 or 408 and reaches neither a
        // handler nor the record of received requests.
        if (auto refused = readBody(request, owner_.limits_.maxRequestBody, exchange.body)) {
            send(response, *refused);
            return;
        }

        HttpReply reply;
        FaultMode fault = FaultMode::None;
        owner_.serve(exchange, reply, fault);

        // Silent and OversizedBody bypass send: Silent holds the connection without a reply until
        // the client leaves. Every other fault alters the handler's reply before it goes out.
        switch (fault) {
            case FaultMode::Silent:
                owner_.connections_->untimed(socket);
                awaitClose(socket);
                return;
            case FaultMode::OversizedBody:
                writeOversized(response);
                return;
            case FaultMode::EmptyBody:
                reply.body.clear();
                break;
            case FaultMode::Status500:
                reply.status = 500;
                break;
            case FaultMode::RedirectWithCookie:
                // Keeps the handler's body and adds a Location of "/" and one cookie.
                reply.status = 302;
                response.set("Location", "/");
                reply.cookies.emplace_back("redirected", "1");
                break;
            case FaultMode::GzipBody:
                reply.body = gzip(reply.body);
                break;
            case FaultMode::BrokenGzip:
                reply.body = brokenGzip();
                break;
            case FaultMode::None:
                break;
        }
        send(response, reply);
    }

  private:
    LocalHttpServer& owner_;
};

LocalHttpServer::LocalHttpServer(ServerLimits limits) : limits_(limits) {}

LocalHttpServer::~LocalHttpServer() { stop(); }

void LocalHttpServer::handle(const std::string& path, Handler handler) {
    std::lock_guard lock(mutex_);
    handlers_[path] = std::move(handler);
}

void LocalHttpServer::setFaultMode(FaultMode mode) {
    std::lock_guard lock(mutex_);
    faultMode_ = mode;
}

void LocalHttpServer::start() {
    // Port 0 lets the system pick one on loopback; port() reads it back.
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    // Clamped, so a connection limit of 0 still gets one thread.
    const int threads =
        static_cast<int>(std::clamp<std::size_t>(limits_.maxConnections, 1, kThreads));
    Poco::Net::HTTPServerParams::Ptr params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(threads);
    // Connections are counted when they are accepted; the queue never
    // refuses one of those.
    params->setMaxQueued(static_cast<int>(limits_.maxConnections));
    // One request per connection: headRead moves a connection past Head only once, so a second
    // request on it would go unserved.
    params->setKeepAlive(false);
    // Each read and send waits at most this long; the whole is bounded by
    // the connections' watch.
    params->setTimeout(Poco::Timespan(
        std::chrono::duration_cast<std::chrono::microseconds>(limits_.requestTimeout).count()));
    // Created before the filter and factory that hold references to it, and reset after the server
    // in stop.
    connections_ = std::make_unique<Connections>(limits_.maxConnections, limits_.requestTimeout);
    threads_ = std::make_unique<Poco::ThreadPool>(1, threads);
    server_ = std::make_unique<Poco::Net::TCPServer>(
        new TrackedConnectionFactory(params, new Dispatcher(*this), *connections_), *threads_,
        socket, params);
    server_->setConnectionFilter(new Admission(*connections_));
    server_->start();
}

void LocalHttpServer::stop() {
    // Before start and after a stop, server_ is null, so calling it again (as the destructor does)
    // does nothing.
    if (!server_) return;
    // No more accepts (connections waiting for a thread are dropped), then
    // every connection served is shut down and its thread ends.
    server_->stop();
    connections_->closeAll();
    threads_->joinAll();
    server_.reset();
    threads_.reset();
    connections_.reset();
}

// 0 when the server is not running.
std::uint16_t LocalHttpServer::port() const { return server_ ? server_->port() : 0; }

std::string LocalHttpServer::hostAndPort() const { return "127.0.0.1:" + std::to_string(port()); }

std::string LocalHttpServer::baseUrl() const { return "http://" + hostAndPort(); }

std::vector<HttpExchange> LocalHttpServer::receivedRequests() const {
    std::lock_guard lock(mutex_);
    return {received_.begin(), received_.end()};
}

// The handler is copied under the lock and called outside it, so a handler may call handle or
// setFaultMode without deadlocking; an exception from it becomes an empty 500 reply.
void LocalHttpServer::serve(const HttpExchange& exchange, HttpReply& reply, FaultMode& fault) {
    Handler handler;
    // Recorded before the lookup, so requests to unknown paths are kept too.
    remember(exchange);
    {
        std::lock_guard lock(mutex_);
        fault = faultMode_;
        if (auto it = handlers_.find(exchange.path); it != handlers_.end()) handler = it->second;
    }
    if (!handler) {
        reply.status = 404;
        reply.body = "not found";
        return;
    }
    try {
        handler(exchange, reply);
    } catch (...) {
        reply = HttpReply{};
        reply.status = 500;
    }
}

void LocalHttpServer::remember(const HttpExchange& exchange) {
    std::lock_guard lock(mutex_);
    received_.push_back(exchange);
    receivedBytes_ += sizeOf(exchange);
    // The oldest requests go until both the count bound and the byte bound hold, but the newest
    // stays even when it alone is over the byte bound.
    while (received_.size() > 1 &&
           (received_.size() > kRememberedRequests || receivedBytes_ > limits_.rememberedBytes)) {
        receivedBytes_ -= sizeOf(received_.front());
        received_.pop_front();
    }
}

// Points every host in the settings at this server; only the game data host and port are given
// separately.
InstallationSettings settingsFor(const LocalHttpServer& server) {
    InstallationSettings settings;
    const std::string host = server.hostAndPort();
    settings.gameDataHost = "127.0.0.1";
    settings.gameDataPort = server.port();
    settings.gameWebHost = host;
    settings.loginCheckHost = settings.loginCaptchaHost = settings.loginHost = host;
    settings.updateHost = settings.noticeHost = settings.downloadHost = host;
    return settings;
}

}  // namespace sim
