#pragma once

#include <Poco/Net/ServerSocket.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/NumberParser.h>
#include <Poco/String.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

// A loopback peer that answers in raw bytes, so that tests can send what no
// well-behaved server would: trickled heads, endless interim replies, bodies
// cut short. It reads one request (head and Content-Length body), hands the
// connection to the test's responder and closes it; one connection at a
// time, until the peer goes.
class RawHttpPeer {
  public:
    class Link {
      public:
        // False once the client has gone or the peer is stopping.
        bool send(std::string_view bytes) {
            try {
                while (!bytes.empty() && !stopping_) {
                    const int sent = socket_.sendBytes(bytes.data(), static_cast<int>(bytes.size()),
                                                       MSG_NOSIGNAL);
                    if (sent <= 0) return false;
                    bytes.remove_prefix(static_cast<std::size_t>(sent));
                }
                return !stopping_;
            } catch (const Poco::Exception&) {
                return false;
            }
        }
        // Waits in short steps, so that a stopping peer is not held up.
        bool pause(std::chrono::milliseconds length) {
            const auto until = std::chrono::steady_clock::now() + length;
            while (!stopping_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return !stopping_;
        }

      private:
        friend class RawHttpPeer;
        Link(Poco::Net::StreamSocket& socket, const std::atomic<bool>& stopping)
            : socket_(socket), stopping_(stopping) {}
        Poco::Net::StreamSocket& socket_;
        const std::atomic<bool>& stopping_;
    };
    using Responder = std::function<void(Link&)>;

    explicit RawHttpPeer(Responder responder, const std::string& host = "127.0.0.1")
        : responder_(std::move(responder)),
          host_(host),
          listener_(Poco::Net::SocketAddress(host, 0)),
          thread_([this] { serve(); }) {}
    ~RawHttpPeer() {
        stopping_ = true;
        thread_.join();
    }
    RawHttpPeer(const RawHttpPeer&) = delete;
    RawHttpPeer& operator=(const RawHttpPeer&) = delete;

    std::uint16_t port() const { return listener_.address().port(); }
    // "127.0.0.1:<port>" or "[::1]:<port>", the form host settings take.
    std::string hostAndPort() const {
        const bool v6 = host_.find(':') != std::string::npos;
        return (v6 ? "[" + host_ + "]" : host_) + ":" + std::to_string(port());
    }
    std::string url(const std::string& path) const { return "http://" + hostAndPort() + path; }
    // The latest request as it came: head and body.
    std::string lastRequest() const {
        std::lock_guard lock(mutex_);
        return lastRequest_;
    }

  private:
    void serve() {
        while (!stopping_) {
            if (!listener_.poll(Poco::Timespan(0, 20000), Poco::Net::Socket::SELECT_READ)) continue;
            Poco::Net::StreamSocket connection = listener_.acceptConnection();
            connection.setReceiveTimeout(Poco::Timespan(2, 0));
            try {
                readRequest(connection);
                Link link(connection, stopping_);
                responder_(link);
                connection.shutdown();
            } catch (const Poco::Exception&) {
            }
            connection.close();
        }
    }

    void readRequest(Poco::Net::StreamSocket& connection) {
        std::string received;
        std::size_t headEnd = std::string::npos;
        std::size_t expected = 0;
        char buffer[4096];
        while (headEnd == std::string::npos || received.size() < headEnd + expected) {
            const int got = connection.receiveBytes(buffer, sizeof buffer);
            if (got <= 0) break;
            received.append(buffer, static_cast<std::size_t>(got));
            if (headEnd == std::string::npos &&
                (headEnd = received.find("\r\n\r\n")) != std::string::npos) {
                headEnd += 4;
                expected = contentLength(received.substr(0, headEnd));
            }
        }
        std::lock_guard lock(mutex_);
        lastRequest_ = received;
    }

    static std::size_t contentLength(const std::string& head) {
        const std::string lower = Poco::toLower(head);
        const auto at = lower.find("\r\ncontent-length:");
        if (at == std::string::npos) return 0;
        const auto valueAt = at + 17;
        unsigned length = 0;
        Poco::NumberParser::tryParseUnsigned(
            Poco::trim(lower.substr(valueAt, lower.find("\r\n", valueAt) - valueAt)), length);
        return length;
    }

    Responder responder_;
    std::string host_;
    Poco::Net::ServerSocket listener_;
    std::atomic<bool> stopping_{false};
    mutable std::mutex mutex_;
    std::string lastRequest_;
    std::thread thread_;
};
