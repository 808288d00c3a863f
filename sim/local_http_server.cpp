#include "sim/local_http_server.h"

#include <Poco/DeflatingStream.h>
#include <Poco/Net/HTTPRequestHandler.h>
#include <Poco/Net/HTTPRequestHandlerFactory.h>
#include <Poco/Net/HTTPServer.h>
#include <Poco/Net/HTTPServerParams.h>
#include <Poco/Net/HTTPServerRequest.h>
#include <Poco/Net/HTTPServerResponse.h>
#include <Poco/Net/ServerSocket.h>
#include <Poco/StringTokenizer.h>
#include <Poco/URI.h>

#include <optional>
#include <sstream>

namespace sim {

namespace {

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

void writeOversized(Poco::Net::HTTPServerResponse& response) {
    response.setContentLength64(LocalHttpServer::kOversizedBytes);
    std::ostream& out = response.send();
    const std::string chunk(64 * 1024, 'x');
    for (std::uint64_t sent = 0; sent < LocalHttpServer::kOversizedBytes && out;
         sent += chunk.size())
        out.write(chunk.data(), static_cast<std::streamsize>(chunk.size()));
}

std::size_t sizeOf(const HttpExchange& exchange) {
    std::size_t size = exchange.method.size() + exchange.path.size() + exchange.rawQuery.size() +
                       exchange.body.size();
    for (const auto& [name, value] : exchange.headers) size += name.size() + value.size();
    return size;
}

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
    const std::streamsize announced = request.getContentLength64();
    if (announced != HTTPResponse::UNKNOWN_CONTENT_LENGTH &&
        static_cast<std::uint64_t>(announced) > limit)
        return refusal(HTTPResponse::HTTP_REQUESTENTITYTOOLARGE);
    std::istream& in = request.stream();
    char chunk[16 * 1024];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        body.append(chunk, static_cast<std::size_t>(in.gcount()));
        if (body.size() > limit) return refusal(HTTPResponse::HTTP_REQUESTENTITYTOOLARGE);
    }
    if (in.bad() || (announced != HTTPResponse::UNKNOWN_CONTENT_LENGTH &&
                     body.size() != static_cast<std::uint64_t>(announced)))
        return refusal(HTTPResponse::HTTP_REQUEST_TIMEOUT);
    return std::nullopt;
}

void send(Poco::Net::HTTPServerResponse& response, const HttpReply& reply) {
    response.setStatusAndReason(static_cast<Poco::Net::HTTPResponse::HTTPStatus>(reply.status));
    response.setContentType(reply.contentType);
    for (const auto& cookie : reply.cookies) response.addCookie(cookie);
    response.sendBuffer(reply.body.data(), reply.body.size());
}

}  // namespace

std::string HttpExchange::queryValue(const std::string& key) const {
    try {
        for (const auto& [name, value] : Poco::URI("/?" + rawQuery).getQueryParameters()) {
            if (name == key) return value;
        }
    } catch (const Poco::Exception&) {
    }
    return {};
}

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

class LocalHttpServer::Dispatcher : public Poco::Net::HTTPRequestHandler,
                                    public Poco::Net::HTTPRequestHandlerFactory {
  public:
    explicit Dispatcher(LocalHttpServer& owner) : owner_(owner) {}

    Poco::Net::HTTPRequestHandler* createRequestHandler(
        const Poco::Net::HTTPServerRequest&) override {
        return new Dispatcher(owner_);
    }

    void handleRequest(Poco::Net::HTTPServerRequest& request,
                       Poco::Net::HTTPServerResponse& response) override {
        HttpExchange exchange;
        exchange.method = request.getMethod();
        const Poco::URI uri(request.getURI());
        exchange.path = uri.getPath();
        exchange.rawQuery = uri.getRawQuery();
        for (const auto& [name, value] : request) exchange.headers.add(name, value);
        if (auto refused = readBody(request, owner_.limits_.maxRequestBody, exchange.body)) {
            send(response, *refused);
            return;
        }

        HttpReply reply;
        FaultMode fault = FaultMode::None;
        owner_.serve(exchange, reply, fault);

        switch (fault) {
            case FaultMode::Silent:
                owner_.waitWhileSilent();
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
    Poco::Net::ServerSocket socket(Poco::Net::SocketAddress("127.0.0.1", 0));
    auto* params = new Poco::Net::HTTPServerParams;
    params->setMaxThreads(8);
    // Hundreds of accounts may post at once (the accounts benchmark).
    params->setMaxQueued(1024);
    params->setKeepAlive(false);
    // With Poco's default of a minute, a few requests that stop half-way hold
    // every thread and leave none to answer anyone else.
    params->setTimeout(Poco::Timespan(
        std::chrono::duration_cast<std::chrono::microseconds>(limits_.requestTimeout).count()));
    server_ = std::make_unique<Poco::Net::HTTPServer>(new Dispatcher(*this), socket, params);
    server_->start();
}

void LocalHttpServer::stop() {
    if (!server_) return;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    silentWake_.notify_all();
    server_->stopAll(true);
    server_.reset();
}

std::uint16_t LocalHttpServer::port() const { return server_ ? server_->port() : 0; }

std::string LocalHttpServer::hostAndPort() const { return "127.0.0.1:" + std::to_string(port()); }

std::string LocalHttpServer::baseUrl() const { return "http://" + hostAndPort(); }

std::vector<HttpExchange> LocalHttpServer::receivedRequests() const {
    std::lock_guard lock(mutex_);
    return {received_.begin(), received_.end()};
}

void LocalHttpServer::serve(const HttpExchange& exchange, HttpReply& reply, FaultMode& fault) {
    Handler handler;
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
    while (received_.size() > 1 &&
           (received_.size() > kRememberedRequests || receivedBytes_ > limits_.rememberedBytes)) {
        receivedBytes_ -= sizeOf(received_.front());
        received_.pop_front();
    }
}

void LocalHttpServer::waitWhileSilent() {
    std::unique_lock lock(mutex_);
    silentWake_.wait(lock, [this] { return stopping_; });
}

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
