#include "transport/connection_timeouts.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/Timespan.h>

#include <algorithm>

namespace {

using Clock = std::chrono::steady_clock;

Poco::Timespan toTimespan(std::chrono::microseconds us) { return Poco::Timespan(us.count()); }

// The kernel time-out of each blocking call is set afresh to what is left of
// the step's time-out and of the exchange, whichever is shorter.
class DeadlineSocketImpl final : public Poco::Net::StreamSocketImpl {
  public:
    explicit DeadlineSocketImpl(const ConnectionTimeouts& timeouts)
        : timeouts_(timeouts), deadline_(Clock::now() + timeouts.exchange) {}

    using StreamSocketImpl::receiveBytes;
    using StreamSocketImpl::sendBytes;

    void connect(const Poco::Net::SocketAddress& address) override {
        connect(address, toTimespan(timeouts_.connect));
    }
    void connect(const Poco::Net::SocketAddress& address, const Poco::Timespan&) override {
        guarded([&] { StreamSocketImpl::connect(address, toTimespan(wait(timeouts_.connect))); });
    }

    int receiveBytes(void* buffer, int length, int flags) override {
        int received = 0;
        guarded([&] {
            SocketImpl::setReceiveTimeout(toTimespan(wait(timeouts_.receive)));
            received = SocketImpl::receiveBytes(buffer, length, flags);
        });
        return received;
    }

    // One send per wait, so that a peer that reads slowly cannot stretch
    // the exchange by a whole step time-out per block.
    int sendBytes(const void* buffer, int length, int flags) override {
        const char* next = static_cast<const char*>(buffer);
        int sent = 0;
        while (sent < length) {
            int n = 0;
            guarded([&] {
                SocketImpl::setSendTimeout(toTimespan(wait(timeouts_.send)));
                n = SocketImpl::sendBytes(next + sent, length - sent, flags);
            });
            if (n <= 0) break;
            sent += n;
        }
        return sent;
    }

  private:
    ~DeadlineSocketImpl() override = default;

    std::chrono::microseconds wait(std::chrono::milliseconds step) const {
        const auto left =
            std::chrono::duration_cast<std::chrono::microseconds>(deadline_ - Clock::now());
        // A zero kernel time-out would mean no time-out at all.
        if (left < std::chrono::milliseconds(1)) throw deadlinePassed();
        return std::min<std::chrono::microseconds>(step, left);
    }

    // A step cut short by the deadline says so.
    template <class Step>
    void guarded(Step step) const {
        try {
            step();
        } catch (const Poco::TimeoutException&) {
            if (Clock::now() >= deadline_) throw deadlinePassed();
            throw;
        }
    }

    Poco::TimeoutException deadlinePassed() const {
        return Poco::TimeoutException("exchange deadline of " +
                                      std::to_string(timeouts_.exchange.count()) + " ms passed");
    }

    const ConnectionTimeouts timeouts_;
    const Clock::time_point deadline_;
};

}  // namespace

ConnectionTimeouts connectionTimeoutsFor(const InstallationSettings& settings) {
    ConnectionTimeouts timeouts;
    timeouts.exchange = settings.httpExchangeDeadline;
    return timeouts;
}

void applyTimeouts(Poco::Net::HTTPClientSession& session, const ConnectionTimeouts& timeouts) {
    session.setTimeout(toTimespan(timeouts.connect), toTimespan(timeouts.send),
                       toTimespan(timeouts.receive));
}

Poco::Net::StreamSocket exchangeSocket(const ConnectionTimeouts& timeouts) {
    return Poco::Net::StreamSocket(new DeadlineSocketImpl(timeouts));
}
