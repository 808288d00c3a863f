/*
 * Finds generated record types by name and makes new instances of them. The isUnion flag decides
 * which of the two factories will return an object, so each type comes back only as the kind it
 * was registered as.
 */
#include "records/record_registry.h"

const RecordTypeInfo* FindRecordType(std::string_view name) {
    for (const RecordTypeInfo& t : AllRecordTypes()) {
        if (name == t.name) return &t;
    }
    return nullptr;
}

std::unique_ptr<Record> CreateRecord(const RecordTypeInfo& type) {
    if (type.isUnion) return nullptr;
    // The cast to Record holds only while isUnion truly describes what create builds; the flag is
    // the only check made.
    return std::unique_ptr<Record>(static_cast<Record*>(type.create().release()));
}

std::unique_ptr<UnionRecord> CreateUnion(const RecordTypeInfo& type) {
    if (!type.isUnion) return nullptr;
    return std::unique_ptr<UnionRecord>(static_cast<UnionRecord*>(type.create().release()));
}
