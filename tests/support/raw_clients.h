#pragma once

#include <Poco/Exception.h>
#include <Poco/Net/SocketAddress.h>
#include <Poco/Net/StreamSocket.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

// Clients of a loopback server that send raw bytes, so that tests can do
// what no well-behaved client would. Their waits are long enough for any
// loopback answer and only run out when the server fails to answer.

// "404 Not Found" out of "HTTP/1.1 404 Not Found\r\n..."; anything else as
// it is.
inline std::string httpStatus(const std::string& answer) {
    const auto space = answer.find(' ');
    const auto end = answer.find("\r\n");
    if (space == std::string::npos || end == std::string::npos || end < space) return answer;
    return answer.substr(space + 1, end - space - 1);
}

// One connection; a failed send is left for the answer to show.
class RawClient {
  public:
    explicit RawClient(std::uint16_t port) {
        socket_.connect(Poco::Net::SocketAddress("127.0.0.1", port));
        socket_.setReceiveTimeout(Poco::Timespan(5, 0));
    }

    RawClient& send(const std::string& bytes) {
        try {
            for (std::size_t sent = 0; sent < bytes.size();) {
                const int n = socket_.sendBytes(
                    bytes.data() + sent, static_cast<int>(bytes.size() - sent), MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += static_cast<std::size_t>(n);
            }
        } catch (const Poco::Exception&) {
        }
        return *this;
    }

    // Up to `count` bytes: fewer when the server closes the connection or
    // does not send them in time.
    std::string receive(std::size_t count) {
        std::string all;
        char chunk[4096];
        try {
            while (all.size() < count) {
                const int n = socket_.receiveBytes(
                    chunk, static_cast<int>(std::min(sizeof chunk, count - all.size())));
                if (n <= 0) break;
                all.append(chunk, static_cast<std::size_t>(n));
            }
        } catch (const Poco::Exception&) {
        }
        return all;
    }

    // Everything until the server closes the connection; "" when it does not
    // answer in time.
    std::string answer() { return receive(std::string::npos); }

    // True when the server closes the connection without sending anything
    // more; false when it sends or keeps it open for the 5 s this waits.
    bool closed();

    // The status of an HTTP answer (see httpStatus).
    std::string statusLine();

  private:
    Poco::Net::StreamSocket socket_;
};

inline std::string RawClient::statusLine() { return httpStatus(answer()); }

// True when the peer closes `socket` before it sends a byte; false when it
// sends one or keeps the connection open for the socket's receive time-out.
inline bool closedWithoutAByte(Poco::Net::StreamSocket& socket) {
    char byte;
    try {
        return socket.receiveBytes(&byte, 1) == 0;
    } catch (const Poco::TimeoutException&) {
        return false;
    } catch (const Poco::Exception&) {
        return true;  // reset
    }
}

inline bool RawClient::closed() { return closedWithoutAByte(socket_); }

// True when the server closes a new connection without sending a byte,
// false when it keeps it open for the 2 s this waits.
inline bool closedUnanswered(std::uint16_t port) {
    Poco::Net::StreamSocket socket(Poco::Net::SocketAddress("127.0.0.1", port));
    socket.setReceiveTimeout(Poco::Timespan(2, 0));
    return closedWithoutAByte(socket);
}

// Slow-loris clients: each sends the first part of its request at once and
// then the rest a byte at a time, kStep apart, until the server answers or
// closes its connection, or it has sent it all. One thread of their own
// trickles for all of them.
class SlowClients {
  public:
    static constexpr std::chrono::milliseconds kStep{200};

    struct Request {
        std::string atOnce;
        std::string trickled;
    };
    struct Outcome {
        bool cutShort = false;  // answered or closed before all its bytes went
        std::string answer;     // what came before the connection was closed
    };

    // One client for each request, connected before this returns.
    SlowClients(std::uint16_t port, const std::vector<Request>& requests) {
        for (const Request& request : requests) {
            clients_.emplace_back();
            clients_.back().bytes = request.trickled;
            Poco::Net::StreamSocket& socket = clients_.back().socket;
            socket.connect(Poco::Net::SocketAddress("127.0.0.1", port));
            socket.setReceiveTimeout(Poco::Timespan(5, 0));
            socket.sendBytes(request.atOnce.data(), static_cast<int>(request.atOnce.size()),
                             MSG_NOSIGNAL);
        }
        thread_ = std::thread([this] { trickle(); });
    }
    ~SlowClients() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }
    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;

    // Clients cut short so far.
    std::size_t cutShort() const { return cutShort_; }

    // Once every client is cut short or has sent all its bytes.
    std::vector<Outcome> outcomes() {
        if (thread_.joinable()) thread_.join();
        std::vector<Outcome> all;
        for (const Client& client : clients_) all.push_back(client.outcome);
        return all;
    }

  private:
    struct Client {
        Poco::Net::StreamSocket socket;
        std::string bytes;
        std::size_t sent = 0;
        bool done = false;
        Outcome outcome;
    };

    void trickle() {
        for (bool anyLeft = true; anyLeft && !stop_;) {
            anyLeft = false;
            for (Client& client : clients_) {
                if (!client.done) step(client);
                anyLeft = anyLeft || !client.done;
            }
            std::this_thread::sleep_for(kStep);
        }
    }

    void step(Client& client) {
        if (client.sent == client.bytes.size()) {
            client.done = true;
            return;
        }
        try {
            if (!client.socket.poll(Poco::Timespan(0), Poco::Net::Socket::SELECT_READ)) {
                if (client.socket.sendBytes(client.bytes.data() + client.sent, 1, MSG_NOSIGNAL) ==
                    1) {
                    ++client.sent;
                    return;
                }
            } else {
                char chunk[4096];
                while (const int n = client.socket.receiveBytes(chunk, sizeof chunk))
                    client.outcome.answer.append(chunk, static_cast<std::size_t>(n));
            }
        } catch (const Poco::Exception&) {
        }
        client.outcome.cutShort = true;
        client.done = true;
        ++cutShort_;
    }

    std::vector<Client> clients_;
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> cutShort_{0};
    std::thread thread_;  // last: it starts once the clients are there
};
