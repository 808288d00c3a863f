#pragma once

#include <string>
#include <string_view>

class Record;

// Records as JSON, for reading captured traffic and writing test cases.
//
// A record is an object keyed by wire position ("1", "2", ...) holding every
// field: integers as numbers, u64 values as decimal strings, strings as JSON
// strings whose characters U+0000..U+00FF stand for single bytes, nested
// records as objects, arrays as arrays, and a union field as the value of the
// case its selector picks (null when there is none).
std::string RecordToJson(Record& record);

// Fills the record from JSON; fields the JSON leaves out keep their values.
// False, with the reason in error, when the JSON is malformed or does not fit
// the record.
bool RecordFromJson(Record& record, std::string_view json, std::string& error);
