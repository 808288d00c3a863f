#pragma once

#include <memory>
#include <span>
#include <string_view>

#include "wire/record.h"

// Every generated record and union type, grouped by schema file.
struct RecordTypeInfo {
    const char* name;
    bool isUnion;
    std::unique_ptr<RecordBase> (*create)();
};

std::span<const RecordTypeInfo> AllRecordTypes();
// Null when no type has that name.
const RecordTypeInfo* FindRecordType(std::string_view name);

// A new record, or union, of the type; null when the type is of the other kind.
std::unique_ptr<Record> CreateRecord(const RecordTypeInfo& type);
std::unique_ptr<UnionRecord> CreateUnion(const RecordTypeInfo& type);
