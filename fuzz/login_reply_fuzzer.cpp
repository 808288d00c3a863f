// The web login's reply, read the way the re-login and the login dialog
// read it, from arbitrary bytes: as they are, and repeated up to the longest
// reply the login reads, so that a reading slower than linear in the reply's
// length runs past the time-out of one input (-timeout, see the developers'
// guide).

#include <cstddef>
#include <cstdint>
#include <string>

#include "services/web_login_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string reply(reinterpret_cast<const char*>(data), size);
    ParseLoginReply(reply);
    if (reply.empty()) return 0;
    std::string repeated;
    while (repeated.size() + reply.size() <= WebLoginSession::kMaxReplyBytes) repeated += reply;
    ParseLoginReply(repeated);
    return 0;
}
