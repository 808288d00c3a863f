#pragma once

#include <cstdint>
#include <cstdlib>
#include <string>

#include "wire/package_buffer.h"

// What decoded from `size` bytes must pack again at the version it was read
// at, and those bytes must read back into a record that packs to the same
// bytes. (The first pack may differ from the input: a
// versioned member states the version it is packed at, terminators are
// written as zero.) Records holding what pack refuses, such as a text over its
// bound, are let through.
template <class R>
void CheckPacksBack(const R& decoded, uint32_t version, size_t size) {
    const auto pack = [&](const R& record, std::string& bytes) {
        // Room for a versioned member that, read at an older version of its
        // own, goes out at the message's.
        PackageBuffer out(static_cast<uint32_t>(4 * size + 256));
        const int32_t result = record.pack(out, version);
        if (out.Overflowed()) std::abort();
        bytes = out.Packed();
        return result;
    };
    std::string first;
    if (pack(decoded, first) != 0) return;
    PackageBuffer in;
    in.Load(first);
    R again;
    std::string second;
    if (again.unpack(in, version) != 0 || in.Remaining() != 0 || pack(again, second) != 0 ||
        second != first)
        std::abort();
}
