#include "transport/connection_timeouts.h"

#include <Poco/Net/HTTPClientSession.h>
#include <Poco/Timespan.h>

namespace {

Poco::Timespan toTimespan(std::chrono::milliseconds ms) {
    return Poco::Timespan(std::chrono::duration_cast<std::chrono::microseconds>(ms).count());
}

}  // namespace

void applyTimeouts(Poco::Net::HTTPClientSession& session, const ConnectionTimeouts& timeouts) {
    session.setTimeout(toTimespan(timeouts.connect), toTimespan(timeouts.send),
                       toTimespan(timeouts.receive));
}
