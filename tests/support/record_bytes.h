#pragma once

// Small helpers for tests that build records from JSON and compare bytes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/hex.h"
#include "tools/rectool/record_json.h"
#include "wire/package_buffer.h"
#include "wire/record.h"

namespace testing_records {

inline std::string Hex(const std::string& bytes) { return toHex(bytes); }

// Hex digits to bytes; blanks between them are allowed for readability.
inline std::string Bytes(std::string hex) {
    std::erase(hex, ' ');
    return fromHex(hex).value_or("");
}

// A record of type T filled from JSON keyed by wire position.
template <class T>
std::unique_ptr<T> Make(const std::string& json) {
    auto r = std::make_unique<T>();
    std::string error;
    EXPECT_TRUE(RecordFromJson(*r, json, error)) << error;
    return r;
}

struct PackResult {
    int32_t code;
    std::string hex;
};

inline PackResult PackHex(const Record& r, uint32_t cut) {
    PackageBuffer buf;
    const int32_t code = r.pack(buf, cut);
    return {code, Hex(buf.Packed())};
}

struct UnpackResult {
    int32_t code;
    uint32_t consumed;
};

inline UnpackResult UnpackHex(Record& r, const std::string& hex, uint32_t cut) {
    PackageBuffer buf;
    buf.Load(Bytes(hex));
    const int32_t code = r.unpack(buf, cut);
    return {code, buf.Position()};
}

}  // namespace testing_records
