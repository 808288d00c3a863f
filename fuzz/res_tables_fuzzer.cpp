// The static tables decoded from arbitrary bytes, at the newest version as the
// game reply is read.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz/round_trip.h"
#include "records/tables/tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PackageBuffer buf;
    buf.Load(std::string_view(reinterpret_cast<const char*>(data), size));
    ResTables tables;
    if (tables.unpack(buf, 0) == 0) CheckPacksBack(tables, 0, size);
    return 0;
}
