#pragma once

#include <chrono>

namespace Poco::Net {
class HTTPClientSession;
}

// Every connection the program makes waits at most this long for each step,
// so a silent peer can never hold a worker or a stop request forever.
struct ConnectionTimeouts {
    std::chrono::milliseconds connect{30000};
    std::chrono::milliseconds send{30000};
    std::chrono::milliseconds receive{30000};
};

void applyTimeouts(Poco::Net::HTTPClientSession& session, const ConnectionTimeouts& timeouts);
