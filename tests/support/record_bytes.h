#pragma once

// Small helpers for tests that build records from JSON and compare bytes.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "protocol/package_buffer.h"
#include "protocol/record.h"
#include "tools/rectool/record_json.h"

namespace testing_records {

inline std::string Hex(const std::string& bytes) {
    static const char* kHex = "0123456789abcdef";
    std::string out;
    for (char c : bytes) {
        out.push_back(kHex[static_cast<unsigned char>(c) >> 4]);
        out.push_back(kHex[static_cast<unsigned char>(c) & 15]);
    }
    return out;
}

inline std::string Bytes(const std::string& hex) {
    std::string out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2) {
        if (hex[i] == ' ') {
            --i;
            continue;
        }
        out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return out;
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
