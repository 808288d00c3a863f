// The web login's reply, read the way the re-login and the login dialog
// read it, from arbitrary bytes.

#include <cstddef>
#include <cstdint>
#include <string>

#include "services/web_login_session.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ParseLoginReply(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}
