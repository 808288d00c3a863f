/*
 * Converts records to and from JSON objects keyed by wire position. Writing goes through
 * JsonWriter, a field visitor that appends each field's value to one output string while the
 * record walks its own fields. Reading is done in two steps. JsonReader first parses the whole
 * text into a Json tree. JsonFiller then visits the record's fields and looks each one up, by
 * position, in the object for the record being filled. Strings are kept as code points while
 * parsing and turned into bytes only when a field takes them, so bytes 0x00 to 0xFF survive a
 * round trip. Union fields are handled by small nested visitors that write or read the chosen
 * case's value without a key.
 */
#include "tools/rectool/record_json.h"

#include <charconv>
#include <map>
#include <memory>
#include <stdexcept>
#include <utility>
#include <variant>
#include <vector>

#include "wire/record.h"

namespace {

// --- a small JSON value and reader -----------------------------------------
// Ours rather than a library's: strings must come back byte for byte,
// including zero bytes.

struct Json;
using JsonObject = std::map<std::string, Json>;
using JsonArray = std::vector<Json>;

// A parsed JSON value. Integers stay as their source text and are converted only when a field asks
// for one, so the field type decides the range.
struct Json {
    // null, integer (as text, so that any width survives), string (code
    // points), array, object
    std::variant<std::monostate, std::string, std::u32string, JsonArray, JsonObject> value;
    // Index 1 is the std::string alternative, and only parseNumber produces it.
    bool isNumber() const { return value.index() == 1; }
};

// Recursive-descent reader over a string_view, with pos_ as the only cursor. The viewed text must
// outlive the reader, and each parse method starts at the first character of its value.
class JsonReader {
  public:
    // Far deeper than any record nests; what goes deeper is refused before
    // the recursion runs out of stack.
    static constexpr int kMaxDepth = 64;

    explicit JsonReader(std::string_view text) : s_(text) {}

    // The whole input must be exactly one value, optionally surrounded by whitespace. Anything
    // after it is refused.
    Json parseDocument() {
        Json v = parseValue();
        skipSpace();
        if (pos_ != s_.size()) fail("trailing characters");
        return v;
    }

  private:
    // The offset reported is pos_ at the moment of failure, which is usually just past the
    // character that was rejected.
    [[noreturn]] void fail(const std::string& what) {
        throw std::runtime_error("bad JSON at offset " + std::to_string(pos_) + ": " + what);
    }

    void skipSpace() {
        while (pos_ < s_.size() &&
               (s_[pos_] == ' ' || s_[pos_] == '\t' || s_[pos_] == '\n' || s_[pos_] == '\r'))
            ++pos_;
    }

    // substr clamps at the end of the text, so near the end a shorter slice compares unequal and
    // pos_ stays where it was.
    bool consume(std::string_view word) {
        if (s_.substr(pos_, word.size()) != word) return false;
        pos_ += word.size();
        return true;
    }

    // depth_ counts the arrays and objects currently open. Up to kMaxDepth of them may be open,
    // and the next opening bracket is refused before any recursion happens.
    Json parseValue() {
        skipSpace();
        if (pos_ >= s_.size()) fail("unexpected end");
        const char c = s_[pos_];
        if (c == '{' || c == '[') {
            if (depth_ == kMaxDepth)
                fail("nesting deeper than " + std::to_string(kMaxDepth) + " levels");
            ++depth_;
            Json v = c == '{' ? parseObject() : parseArray();
            --depth_;
            return v;
        }
        if (c == '"') return Json{parseString()};
        // Of the literals, only null is accepted. true and false fall through to the
        // unexpected-character error.
        if (consume("null")) return Json{};
        if (c == '-' || (c >= '0' && c <= '9')) return parseNumber();
        fail("unexpected character");
    }

    // Accepts an optional minus sign followed by digits, and keeps the text unchanged. For
    // example, -12 becomes the string "-12". A lone "-", or a value such as 1.5 or 1e3, is refused
    // here.
    Json parseNumber() {
        const size_t start = pos_;
        if (s_[pos_] == '-') ++pos_;
        while (pos_ < s_.size() && s_[pos_] >= '0' && s_[pos_] <= '9') ++pos_;
        if (pos_ == start || (pos_ == start + 1 && s_[start] == '-')) fail("bad number");
        if (pos_ < s_.size() && (s_[pos_] == '.' || s_[pos_] == 'e' || s_[pos_] == 'E'))
            fail("integers only");
        return Json{std::string(s_.substr(start, pos_ - start))};
    }

    // Reads exactly four hex digits in either case. For example, 00E9 gives 0xE9.
    unsigned hex4() {
        if (pos_ + 4 > s_.size()) fail("short \\u escape");
        unsigned v = 0;
        for (int i = 0; i < 4; ++i) {
            const char h = s_[pos_++];
            v <<= 4;
            if (h >= '0' && h <= '9')
                v |= unsigned(h - '0');
            else if (h >= 'a' && h <= 'f')
                v |= unsigned(h - 'a' + 10);
            else if (h >= 'A' && h <= 'F')
                v |= unsigned(h - 'A' + 10);
            else
                fail("bad \\u escape");
        }
        return v;
    }

    // Decodes one UTF-8 sequence starting at pos_. The lead byte's high bits give the count of
    // continuation bytes. For example, C3 A9 gives extra = 1 and cp = 0xC3 & 0x1F = 3, then (3 <<
    // 6) | 0x29 = U+00E9. A stray continuation byte as the lead, or a truncated sequence, fails.
    char32_t utf8() {
        const auto lead = static_cast<unsigned char>(s_[pos_++]);
        if (lead < 0x80) return lead;
        const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : -1;
        if (extra < 0 || pos_ + size_t(extra) > s_.size()) fail("bad UTF-8");
        char32_t cp = lead & (0x3F >> extra);
        for (int i = 0; i < extra; ++i) {
            const auto b = static_cast<unsigned char>(s_[pos_++]);
            if ((b & 0xC0) != 0x80) fail("bad UTF-8");
            cp = (cp << 6) | (b & 0x3F);
        }
        return cp;
    }

    // Returns the string's code points, not bytes. ToBytes later decides whether each code point
    // can stand for a byte.
    std::u32string parseString() {
        ++pos_;  // opening quote
        std::u32string out;
        while (true) {
            if (pos_ >= s_.size()) fail("unterminated string");
            const char c = s_[pos_];
            if (c == '"') {
                ++pos_;
                return out;
            }
            if (c != '\\') {
                out.push_back(utf8());
                continue;
            }
            ++pos_;
            if (pos_ >= s_.size()) fail("unterminated escape");
            switch (s_[pos_++]) {
                case '"':
                    out.push_back('"');
                    break;
                case '\\':
                    out.push_back('\\');
                    break;
                case '/':
                    out.push_back('/');
                    break;
                case 'b':
                    out.push_back('\b');
                    break;
                case 'f':
                    out.push_back('\f');
                    break;
                case 'n':
                    out.push_back('\n');
                    break;
                case 'r':
                    out.push_back('\r');
                    break;
                case 't':
                    out.push_back('\t');
                    break;
                case 'u': {
                    char32_t cp = hex4();
                    if (cp >= 0xD800 && cp < 0xDC00 && consume("\\u")) {
                        cp = 0x10000 + ((cp - 0xD800) << 10) + (hex4() - 0xDC00);
                    }
                    out.push_back(cp);
                    break;
                }
                default:
                    fail("bad escape");
            }
        }
    }

    // Starts on the opening bracket. The empty case is checked first, so "[]" needs no element.
    Json parseArray() {
        ++pos_;
        JsonArray items;
        skipSpace();
        if (consume("]")) return Json{std::move(items)};
        while (true) {
            items.push_back(parseValue());
            skipSpace();
            if (consume("]")) return Json{std::move(items)};
            if (!consume(",")) fail("expected , or ]");
        }
    }

    // Starts on the opening brace. If a key appears twice, the later value replaces the earlier
    // one in the map.
    Json parseObject() {
        ++pos_;
        JsonObject members;
        skipSpace();
        if (consume("}")) return Json{std::move(members)};
        while (true) {
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_] != '"') fail("expected a key");
            std::string key;
            // Each key code point is narrowed to a char. Keys are compared later against decimal
            // field positions, which are plain ASCII.
            for (char32_t c : parseString()) key.push_back(static_cast<char>(c));
            skipSpace();
            if (!consume(":")) fail("expected :");
            members[key] = parseValue();
            skipSpace();
            if (consume("}")) return Json{std::move(members)};
            if (!consume(",")) fail("expected , or }");
        }
    }

    std::string_view s_;
    size_t pos_ = 0;
    int depth_ = 0;
};

// --- writing ----------------------------------------------------------------

void AppendByteString(std::string& out, const std::string& bytes) {
    // Writes each byte as one JSON character with the same code point. Quote and backslash are
    // escaped with a backslash, and everything else printable in ASCII is copied as is.
    static const char* kHex = "0123456789abcdef";
    out.push_back('"');
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b == '"' || b == '\\') {
            out.push_back('\\');
            out.push_back(static_cast<char>(b));
        } else if (b < 0x20 || b == 0x7F) {
            out += "\\u00";
            out.push_back(kHex[b >> 4]);
            out.push_back(kHex[b & 15]);
        } else if (b < 0x80) {
            out.push_back(static_cast<char>(b));
        } else {  // U+0080..U+00FF as UTF-8
            // Two-byte UTF-8. For example, 0xE9 becomes 0xC0|3 = C3 followed by 0x80|0x29 = A9,
            // which utf8() decodes back to 0xE9.
            out.push_back(static_cast<char>(0xC0 | (b >> 6)));
            out.push_back(static_cast<char>(0x80 | (b & 0x3F)));
        }
    }
    out.push_back('"');
}

// A field visitor that appends to the caller's string. Each handler first calls key(), which adds
// the separating comma and the "position": prefix, and then appends the value.
class JsonWriter final : public FieldVisitor {
  public:
    explicit JsonWriter(std::string& out) : out_(out) {}

    // The swap saves the enclosing object's first_ flag and starts this object with first_ true.
    // The swap back restores it, so commas inside a nested object do not change the outer object's
    // comma handling.
    void writeRecord(Record& record) {
        out_.push_back('{');
        bool first = true;
        std::swap(first_, first);
        record.visitFields(*this);
        std::swap(first_, first);
        out_.push_back('}');
    }

    // key() returns out_, so the value is appended directly after the key.
    void integer(const FieldInfo& f, IntRef v) override { key(f) += std::to_string(v.get()); }
    // A u64 is written as a quoted decimal string, and an empty holder is written as null.
    void u64(const FieldInfo& f, std::unique_ptr<UInt64Value>& v) override {
        key(f);
        if (v)
            out_ += '"' + v->Text() + '"';
        else
            out_ += "null";
    }
    void text(const FieldInfo& f, std::string& v) override { AppendByteString(key(f), v); }
    void record(const FieldInfo& f, RecordSlot& slot) override {
        key(f);
        recordValue(slot.get());
    }
    // If there is no union record, or if the selector picks no case, visitCase writes nothing. The
    // size check then writes null, so the key always gets a value.
    void unionField(const FieldInfo& f, UnionSlot& slot, IntRef selector) override {
        key(f);
        UnionRecord* u = slot.get();
        const size_t before = out_.size();
        if (u) {
            CaseWriter caseWriter(*this);
            u->visitCase(selector.get(), caseWriter);
        }
        if (out_.size() == before) out_ += "null";
    }
    void integers(const FieldInfo& f, IntList& list) override {
        key(f).push_back('[');
        for (size_t i = 0; i < list.size(); ++i)
            out_ += (i ? "," : "") + std::to_string(list.at(i).get());
        out_.push_back(']');
    }
    void u64s(const FieldInfo& f, std::vector<UInt64Value>& list) override {
        key(f).push_back('[');
        // Each element is quoted. For example, a list holding 1 and 2 is written as ["1","2"].
        for (size_t i = 0; i < list.size(); ++i) out_ += (i ? ",\"" : "\"") + list[i].Text() + '"';
        out_.push_back(']');
    }
    void texts(const FieldInfo& f, std::vector<std::string>& list) override {
        key(f).push_back('[');
        for (size_t i = 0; i < list.size(); ++i) {
            if (i) out_.push_back(',');
            AppendByteString(out_, list[i]);
        }
        out_.push_back(']');
    }
    void records(const FieldInfo& f, RecordList& list) override {
        key(f).push_back('[');
        for (size_t i = 0; i < list.size(); ++i) {
            if (i) out_.push_back(',');
            recordValue(list.at(i));
        }
        out_.push_back(']');
    }

  private:
    // Writes the value of a union's case in place of the union field, with no key.
    class CaseWriter final : public FieldVisitor {
      public:
        // Each case writes a bare value through the outer writer's string. It writes no key,
        // because unionField has already written one.
        explicit CaseWriter(JsonWriter& w) : w_(w) {}
        void integer(const FieldInfo&, IntRef v) override { w_.out_ += std::to_string(v.get()); }
        void u64(const FieldInfo&, std::unique_ptr<UInt64Value>& v) override {
            w_.out_ += v ? '"' + v->Text() + '"' : std::string("null");
        }
        void text(const FieldInfo&, std::string& v) override { AppendByteString(w_.out_, v); }
        void record(const FieldInfo&, RecordSlot& slot) override { w_.recordValue(slot.get()); }

      private:
        JsonWriter& w_;
    };

    // Writes the comma for every field after the first, then the quoted position. For example, a
    // non-first field at position 3 is written as ,"3":
    std::string& key(const FieldInfo& f) {
        if (!first_) out_.push_back(',');
        first_ = false;
        out_ += '"' + std::to_string(f.position) + "\":";
        return out_;
    }

    // An empty record slot is written as null.
    void recordValue(Record* r) {
        if (r)
            writeRecord(*r);
        else
            out_ += "null";
    }

    std::string& out_;
    // True until the current object has written its first field.
    bool first_ = true;
};

// --- reading ----------------------------------------------------------------

int64_t ToInteger(const Json& v) {
    // Takes only a parsed number, not a string. from_chars reports an error for anything outside
    // int64_t. For example, "9223372036854775808" is refused.
    if (!v.isNumber()) throw std::runtime_error("expected an integer");
    const std::string& t = std::get<std::string>(v.value);
    int64_t n = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
    if (ec != std::errc() || end != t.data() + t.size())
        throw std::runtime_error("integer out of range: " + t);
    return n;
}

std::string ToBytes(const Json& v) {
    // Each code point must be U+0000 to U+00FF and becomes one byte. This is the reverse of
    // AppendByteString.
    const auto* s = std::get_if<std::u32string>(&v.value);
    if (!s) throw std::runtime_error("expected a string");
    std::string out;
    for (char32_t c : *s) {
        if (c > 0xFF)
            throw std::runtime_error("string characters stand for bytes: U+0000 to U+00FF only");
        out.push_back(static_cast<char>(c));
    }
    return out;
}

uint64_t ToU64(const Json& v) {
    // Accepts either a number or a string of decimal digits. An empty string, a minus sign, or a
    // value above 18446744073709551615 is refused.
    const std::string digits = v.isNumber() ? std::get<std::string>(v.value) : ToBytes(v);
    uint64_t n = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
        throw std::runtime_error("expected an unsigned 64-bit decimal: " + digits);
    return n;
}

const JsonArray& ToArray(const Json& v) {
    const auto* a = std::get_if<JsonArray>(&v.value);
    if (!a) throw std::runtime_error("expected an array");
    return *a;
}

// Fills a record from a Json tree. object_ points at the JSON object for the record currently
// being visited, and each field handler looks up its own position in it.
class JsonFiller final : public FieldVisitor {
  public:
    // object_ and recordName_ are swapped in for this record and put back afterwards. This lets a
    // nested record be filled in the middle of the outer record's visit, and lets the outer
    // lookups continue afterwards.
    void fillRecord(Record& record, const Json& v) {
        const auto* object = std::get_if<JsonObject>(&v.value);
        if (!object)
            throw std::runtime_error(std::string("expected an object for ") + record.typeName());
        const JsonObject* savedObject = std::exchange(object_, object);
        const char* savedName = std::exchange(recordName_, record.typeName());
        record.visitFields(*this);
        object_ = savedObject;
        recordName_ = savedName;
    }

    // A value outside the field's type is refused rather than cut to its width.
    void setInteger(const FieldInfo& f, IntRef v, const Json& j) const {
        const int64_t n = ToInteger(j);
        // v.fits decides whether the value can be stored. If it cannot, the error names the
        // record, field, value and type instead of storing a cut value.
        if (!v.fits(n))
            throw std::runtime_error(std::string(recordName_) + " field " + f.name + ": " +
                                     std::to_string(n) + " does not fit " + v.typeName());
        v.set(n);
    }

    // A field whose position is missing from the object keeps its current value. The same holds
    // for every handler below.
    void integer(const FieldInfo& f, IntRef v) override {
        if (const Json* j = find(f)) setInteger(f, v, *j);
    }
    void u64(const FieldInfo& f, std::unique_ptr<UInt64Value>& v) override {
        const Json* j = find(f);
        if (!j) return;
        // An empty holder is created on demand before the value is set.
        if (!v) v = std::make_unique<UInt64Value>();
        v->SetValue(ToU64(*j));
    }
    void text(const FieldInfo& f, std::string& v) override {
        if (const Json* j = find(f)) v = ToBytes(*j);
    }
    void record(const FieldInfo& f, RecordSlot& slot) override {
        if (const Json* j = find(f)) fillSlot(slot, *j);
    }
    void unionField(const FieldInfo& f, UnionSlot& slot, IntRef selector) override {
        const Json* j = find(f);
        // A missing or null value leaves the union, including any existing case record, untouched.
        if (!j || j->value.index() == 0) return;
        UnionRecord* u = slot.get();
        if (!u) u = &slot.create();
        CaseFiller caseFiller(*this, *j);
        // visitCase returns false when the current selector has no case. The selector itself is
        // not read from the JSON, so it must already be set on the record.
        if (!u->visitCase(selector.get(), caseFiller))
            throw std::runtime_error("field " + std::to_string(f.position) + ": selector " +
                                     std::to_string(selector.get()) + " has no case");
    }
    void integers(const FieldInfo& f, IntList& list) override {
        const Json* j = find(f);
        if (!j) return;
        const JsonArray& a = ToArray(*j);
        // The list takes the array's length, and then each element is range-checked against the
        // field's type in turn.
        list.resize(a.size());
        for (size_t i = 0; i < a.size(); ++i) setInteger(f, list.at(i), a[i]);
    }
    void u64s(const FieldInfo& f, std::vector<UInt64Value>& list) override {
        const Json* j = find(f);
        if (!j) return;
        // The list is rebuilt from the array, so any old entries are dropped.
        list.clear();
        for (const Json& e : ToArray(*j)) list.emplace_back().SetValue(ToU64(e));
    }
    void texts(const FieldInfo& f, std::vector<std::string>& list) override {
        const Json* j = find(f);
        if (!j) return;
        list.clear();
        for (const Json& e : ToArray(*j)) list.push_back(ToBytes(e));
    }
    void records(const FieldInfo& f, RecordList& list) override {
        const Json* j = find(f);
        if (!j) return;
        const JsonArray& a = ToArray(*j);
        list.resize(a.size());
        // After resizing to the array's length, each element is filled from its own JSON object.
        for (size_t i = 0; i < a.size(); ++i) fillRecord(*list.at(i), a[i]);
    }

  private:
    // Fills a union's case from the JSON value that stands for the union.
    class CaseFiller final : public FieldVisitor {
      public:
        // Hands the whole JSON value of the union to whichever case field visitCase chooses.
        CaseFiller(JsonFiller& f, const Json& v) : f_(f), v_(v) {}
        void integer(const FieldInfo& f, IntRef v) override { f_.setInteger(f, v, v_); }
        void u64(const FieldInfo&, std::unique_ptr<UInt64Value>& v) override {
            if (!v) v = std::make_unique<UInt64Value>();
            v->SetValue(ToU64(v_));
        }
        void text(const FieldInfo&, std::string& v) override { v = ToBytes(v_); }
        void record(const FieldInfo&, RecordSlot& slot) override { f_.fillSlot(slot, v_); }

      private:
        JsonFiller& f_;
        const Json& v_;
    };

    // Looks up the field's position as a decimal key, such as "3". fillRecord must have set
    // object_ before the visit starts.
    const Json* find(const FieldInfo& f) const {
        const auto it = object_->find(std::to_string(f.position));
        return it == object_->end() ? nullptr : &it->second;
    }

    // A null value leaves the slot as it is. Otherwise the existing record is filled, or a new one
    // is created in the slot and filled.
    void fillSlot(RecordSlot& slot, const Json& v) {
        if (v.value.index() == 0) return;
        Record* r = slot.get();
        fillRecord(r ? *r : slot.create(), v);
    }

    const JsonObject* object_ = nullptr;
    // Used only in error messages, and set by fillRecord.
    const char* recordName_ = "";
};

}  // namespace

// Fields are written in the order visitFields gives them.
std::string RecordToJson(Record& record) {
    std::string out;
    JsonWriter(out).writeRecord(record);
    return out;
}

// The text is fully parsed before the record is touched, so malformed JSON leaves the record
// unchanged. An error while filling can leave the fields visited before it already changed. Every
// thrown std::exception becomes false, with its message stored in error.
bool RecordFromJson(Record& record, std::string_view json, std::string& error) {
    try {
        const Json document = JsonReader(json).parseDocument();
        JsonFiller().fillRecord(record, document);
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}
