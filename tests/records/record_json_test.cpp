// Records from JSON, as rectool and the tests fill them: values that do not
// fit their fields and nesting beyond any record are errors, never silently
// cut or left to exhaust the stack.

#include "tools/rectool/record_json.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/records/record_types.h"

using namespace records_test;

namespace {

// The outer object is one level and each '[' adds one, so Nested(64) reaches exactly 64 levels and
// Nested(65) one past the limit.
std::string Nested(int levels) {
    return R"({"1":)" + std::string(levels - 1, '[') + std::string(levels - 1, ']') + "}";
}

// 256 and -1 sit just outside u8's 0 to 255, -129 and 128 outside i8, -32769 outside i16, and
// 4294967296 one above u32's top.
TEST(RecordFromJson, RefusesWhatDoesNotFitInsteadOfCuttingIt) {
    const struct {
        const char* what;
        const char* type;
        std::string json;
        const char* error;  // "" when the JSON fills the record
    } cases[] = {
        {"u8 at its top", "Cmd45", R"({"1":255})", ""},
        {"u8 above its top", "Cmd45", R"({"1":256})", "Cmd45 field value: 256 does not fit u8"},
        {"u8 below zero", "Cmd45", R"({"1":-1})", "Cmd45 field value: -1 does not fit u8"},
        {"i8 case at its bottom", "Cmd18", R"({"1":1,"2":-128})", ""},
        {"i8 case below its bottom", "Cmd18", R"({"1":1,"2":-129})",
         "Cmd18 field case1: -129 does not fit i8"},
        {"i8 case above its top", "Cmd18", R"({"1":1,"2":128})",
         "Cmd18 field case1: 128 does not fit i8"},
        {"i16 below its bottom", "GameMessage", R"({"1":{"3":-32769}})",
         "GameMessageHead field commandId: -32769 does not fit i16"},
        {"u32 at its top", "Cmd59Op10Item", R"({"2":4294967295})", ""},
        {"u32 above its top", "Cmd59Op10Item", R"({"2":4294967296})",
         "Cmd59Op10Item field f2: 4294967296 does not fit u32"},
        {"u32 list element", "Cmd15Op3", R"({"2":2,"3":[1,-1]})",
         "Cmd15Op3 field f3: -1 does not fit u32"},
        {"records nest far less than the bound", "Cmd45", Nested(64), "expected an integer"},
        {"nesting beyond the bound", "Cmd45", Nested(65), "nesting deeper than 64 levels"},
        {"200,000 open brackets", "Cmd45", std::string(200000, '['),
         "nesting deeper than 64 levels"},
    };
    // Nested(64) passes the depth check and then fails on field 1, which wants an integer, not a
    // list.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto record = MakeRecord(c.type);
        ASSERT_TRUE(record);
        std::string error;
        // An empty expected error means the JSON must fill the record. find of "" returns 0, so
        // the second check then passes whatever error holds.
        EXPECT_EQ(RecordFromJson(*record, c.json, error), *c.error == '\0');
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
}

}  // namespace
