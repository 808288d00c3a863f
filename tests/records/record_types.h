#pragma once

// Helpers of the record tests on top of the shared ones: records by type
// name, packing into a buffer of any size.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "records/record_registry.h"
#include "tests/support/record_bytes.h"
#include "tools/rectool/record_json.h"
#include "wire/package_buffer.h"
#include "wire/record.h"

namespace records_test {

using testing_records::Bytes;
using testing_records::Hex;

inline std::unique_ptr<Record> MakeRecord(std::string_view type) {
    const RecordTypeInfo* info = FindRecordType(type);
    if (!info || info->isUnion) {
        ADD_FAILURE() << "no record type " << type;
        return nullptr;
    }
    return CreateRecord(*info);
}

inline std::unique_ptr<Record> RecordFrom(std::string_view type, std::string_view json) {
    auto record = MakeRecord(type);
    std::string error;
    if (record && !RecordFromJson(*record, json, error)) {
        ADD_FAILURE() << type << ": " << error;
        return nullptr;
    }
    return record;
}

struct Packed {
    int32_t result;
    // Everything written up to the result, failed packs included.
    std::string bytes;
};

inline Packed PackAt(const Record& record, uint32_t cut,
                     uint32_t capacity = PackageBuffer::kCapacity) {
    PackageBuffer buf(capacity);
    const int32_t result = record.pack(buf, cut);
    EXPECT_FALSE(buf.Overflowed()) << record.typeName();
    return {result, buf.Packed()};
}

// n copies of a JSON value, as the items of a JSON array.
inline std::string Repeat(std::string_view item, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) {
        if (i) out.push_back(',');
        out += item;
    }
    return out;
}

}  // namespace records_test
