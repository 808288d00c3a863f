#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "protocol/record.h"

// Every generated record and union type, grouped by schema file.
struct RecordTypeInfo {
    const char* name;
    bool isUnion;
    std::unique_ptr<RecordBase> (*create)();
};

std::span<const RecordTypeInfo> AllRecordTypes();
// Null when no type has that name.
const RecordTypeInfo* FindRecordType(std::string_view name);
