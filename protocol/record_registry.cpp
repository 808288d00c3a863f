/*
 * A linear scan of AllRecordTypes that returns the first entry whose name matches exactly.
 */
#include "protocol/record_registry.h"

const RecordTypeInfo* FindRecordType(std::string_view name) {
    for (const RecordTypeInfo& t : AllRecordTypes()) {
        if (name == t.name) return &t;
    }
    return nullptr;
}
