// One channel's frame decoder on arbitrary bytes; KUVO_FUZZ_CODEC names the
// codec (one binary per channel).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/round_trip.h"
#include "protocol/package_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const KUVO_FUZZ_CODEC codec;
    PackageBuffer buf;
    buf.Load(std::string_view(reinterpret_cast<const char*>(data), size));
    if (const auto message = codec.Unpack(buf))
        CheckPacksBack(*message, message->head->version, size);
    return 0;
}
