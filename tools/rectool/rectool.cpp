// rectool: packs and unpacks any generated record from the command line.
//
//   rectool list                    every record and union type, one per line
//   rectool pack TYPE CUT           JSON record on stdin -> "<code> <hex>"
//   rectool unpack TYPE CUT HEX     -> "<code> <bytes consumed>", then the JSON
//
// The exit status is 0 whenever the command was understood, whatever the
// result code; an unknown type, bad JSON or bad hex exits with 1.

#include <charconv>
#include <iostream>
#include <iterator>
#include <optional>
#include <string>

#include "platform/hex.h"
#include "records/record_registry.h"
#include "tools/rectool/record_json.h"
#include "wire/package_buffer.h"

namespace {

int Usage() {
    std::cerr << "usage: rectool list\n"
                 "       rectool pack TYPE CUT < record.json\n"
                 "       rectool unpack TYPE CUT HEX\n";
    return 2;
}

int Fail(const std::string& message) {
    std::cerr << "rectool: " << message << '\n';
    return 1;
}

std::unique_ptr<Record> MakeRecord(const std::string& name, std::string& error) {
    const RecordTypeInfo* type = FindRecordType(name);
    if (!type) {
        error = "unknown type " + name;
        return nullptr;
    }
    if (type->isUnion) {
        error = name + " is a union; pack and unpack take record types";
        return nullptr;
    }
    return CreateRecord(*type);
}

bool ParseCut(const std::string& text, uint32_t& cut) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), cut);
    return ec == std::errc() && end == text.data() + text.size();
}

int Pack(const std::string& typeName, const std::string& cutText) {
    std::string error;
    uint32_t cut = 0;
    if (!ParseCut(cutText, cut)) return Fail("bad cut-off " + cutText);
    auto record = MakeRecord(typeName, error);
    if (!record) return Fail(error);
    const std::string json{std::istreambuf_iterator<char>(std::cin),
                           std::istreambuf_iterator<char>()};
    if (!RecordFromJson(*record, json, error)) return Fail(error);
    PackageBuffer buf;
    const int32_t result = record->pack(buf, cut);
    std::cout << result << ' ' << toHex(buf.Packed()) << '\n';
    if (buf.Overflowed())
        std::cerr << "rectool: the package passed " << PackageBuffer::kCapacity << " bytes\n";
    return 0;
}

int Unpack(const std::string& typeName, const std::string& cutText, const std::string& hex) {
    std::string error;
    uint32_t cut = 0;
    if (!ParseCut(cutText, cut)) return Fail("bad cut-off " + cutText);
    auto record = MakeRecord(typeName, error);
    if (!record) return Fail(error);
    const std::optional<std::string> bytes = fromHex(hex);
    if (!bytes) return Fail("bad hex");
    PackageBuffer buf;
    buf.Load(*bytes);
    const int32_t result = record->unpack(buf, cut);
    std::cout << result << ' ' << buf.Position() << '\n' << RecordToJson(*record) << '\n';
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "list" && argc == 2) {
        for (const RecordTypeInfo& type : AllRecordTypes()) std::cout << type.name << '\n';
        return 0;
    }
    if (command == "pack" && argc == 4) return Pack(argv[2], argv[3]);
    if (command == "unpack" && argc == 5) return Unpack(argv[2], argv[3], argv[4]);
    return Usage();
}
