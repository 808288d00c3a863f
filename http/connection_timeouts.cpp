#include "http/connection_timeouts.h"

#include <Poco/Exception.h>
#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Net/StreamSocket.h>
#include <Poco/Net/StreamSocketImpl.h>
#include <Poco/Timespan.h>

#include <algorithm>

#include "platform/stop_signal.h"

POCO_IMPLEMENT_EXCEPTION(ExchangeStopped, Poco::IOException, "Exchange stopped")

namespace {

using Clock = std::chrono::steady_clock;

Poco::Timespan toTimespan(std::chrono::microseconds us) { return Poco::Timespan(us.count()); }

// Each blocking call first waits for the socket in short slices, watching
// the waiting thread's stop, for at most what is left of the step's time-out
// and of the exchange, whichever is shorter; the call itself then finds its
// data (or room) ready.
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
        const auto stepEnd = stepDeadline(timeouts_.connect);
        connectNB(address);
        awaitSocket(SELECT_READ | SELECT_WRITE | SELECT_ERROR, stepEnd, "connect");
        if (const int error = socketError()) SocketImpl::error(error, address.toString());
        setBlocking(true);
    }

    int receiveBytes(void* buffer, int length, int flags) override {
        awaitSocket(SELECT_READ, stepDeadline(timeouts_.receive), "receive");
        SocketImpl::setReceiveTimeout(toTimespan(timeouts_.receive));
        return SocketImpl::receiveBytes(buffer, length, flags);
    }

    // One send per wait, so that a peer that reads slowly cannot stretch
    // the exchange by a whole step time-out per block.
    int sendBytes(const void* buffer, int length, int flags) override {
        const char* next = static_cast<const char*>(buffer);
        int sent = 0;
        while (sent < length) {
            awaitSocket(SELECT_WRITE, stepDeadline(timeouts_.send), "send");
            SocketImpl::setSendTimeout(toTimespan(timeouts_.send));
            const int n = SocketImpl::sendBytes(next + sent, length - sent, flags);
            if (n <= 0) break;
            sent += n;
        }
        return sent;
    }

  private:
    ~DeadlineSocketImpl() override = default;

    Clock::time_point stepDeadline(std::chrono::milliseconds step) const {
        return std::min(Clock::now() + step, deadline_);
    }

    // Returns once the socket is ready for `mode`; throws on a stop of the
    // waiting thread or when `until` passes.
    void awaitSocket(int mode, Clock::time_point until, const char* step) {
        const StopSignal* stop = StopSignal::current();
        for (;;) {
            if (stop && stop->requested()) throw ExchangeStopped(step);
            const auto left =
                std::chrono::duration_cast<std::chrono::microseconds>(until - Clock::now());
            if (left <= std::chrono::microseconds::zero()) {
                if (until >= deadline_) throw deadlinePassed();
                throw Poco::TimeoutException(std::string(step) + " timed out");
            }
            if (poll(toTimespan(std::min<std::chrono::microseconds>(left, kStopCheckSlice)), mode))
                return;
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
