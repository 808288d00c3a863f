#pragma once

#include <Poco/Exception.h>

#include <chrono>

#include "platform/installation_settings.h"

namespace Poco::Net {
class HTTPClientSession;
class StreamSocket;
}  // namespace Poco::Net

// Every connection the program makes waits at most this long for each step,
// so a silent peer can never hold a worker or a stop request forever.
struct ConnectionTimeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds send{30000};
    std::chrono::milliseconds receive{30000};
    // The whole exchange, from connecting to the last body byte: a peer
    // that trickles bytes or repeats interim replies is cut off here.
    std::chrono::milliseconds exchange{InstallationSettings{}.httpExchangeDeadline};
};

// A wait given up because the waiting thread's stop was requested: the
// exchange was stopped, the peer did nothing wrong.
POCO_DECLARE_EXCEPTION(, ExchangeStopped, Poco::IOException)

// How often a waiting socket looks at its thread's stop.
inline constexpr std::chrono::milliseconds kStopCheckSlice{50};

// The time-outs with the installation's exchange deadline.
ConnectionTimeouts connectionTimeoutsFor(const InstallationSettings& settings);

void applyTimeouts(Poco::Net::HTTPClientSession& session, const ConnectionTimeouts& timeouts);

// An unconnected socket whose every wait (connect, each send, each receive)
// lasts at most its step's time-out and never past `timeouts.exchange` from
// now; past that, each step fails with a time-out that names the deadline.
// Waits also end, with ExchangeStopped, within kStopCheckSlice of a stop of
// the thread that waits (StopSignal::current()).
Poco::Net::StreamSocket exchangeSocket(const ConnectionTimeouts& timeouts);
