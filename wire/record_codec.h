#pragma once

// The wire rules shared by every generated record: cut-off normalisation,
// integers, strings, u64 values, member records and unions, fixed and counted
// arrays. Generated pack/unpack bodies are straight-line calls into these.

#include <concepts>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wire/error_map.h"
#include "wire/package_buffer.h"
#include "wire/uint64_value.h"

namespace wire {

inline constexpr uint32_t kNoTextBound = UINT32_MAX;

// A cut-off of 0 or above the type's newest version means the newest version.
constexpr uint32_t ClampCut(uint32_t cutVer, uint32_t newest) {
    return cutVer == 0 || cutVer > newest ? newest : cutVer;
}

// Counts are compared as signed 32-bit values: only a u32 count of 2^31 or
// more is negative.
template <std::integral T>
constexpr int64_t AsCount(T v) {
    if constexpr (sizeof(T) >= 4) return static_cast<int32_t>(static_cast<uint32_t>(v));
    return v;
}

template <std::integral T>
int32_t PackInt(PackageBuffer& buf, T v) {
    if constexpr (sizeof(T) == 1)
        buf.WriteU8(static_cast<uint8_t>(v));
    else if constexpr (sizeof(T) == 2)
        buf.WriteU16(static_cast<uint16_t>(v));
    else
        buf.WriteU32(static_cast<uint32_t>(v));
    return rc::kOk;
}

template <std::integral T>
int32_t UnpackInt(PackageBuffer& buf, T& v) {
    if (buf.Remaining() < sizeof(T)) return rc::kShortBuffer;
    if constexpr (sizeof(T) == 1)
        v = static_cast<T>(buf.ReadU8());
    else if constexpr (sizeof(T) == 2)
        v = static_cast<T>(buf.ReadU16());
    else
        v = static_cast<T>(buf.ReadU32());
    return rc::kOk;
}

// When a family tests a text against its bound and emptiness: after taking
// the room of its length (a failing text leaves those four bytes behind), or
// before writing anything for it.
enum class TextCheck : uint8_t { AfterLengthRoom, BeforeWriting };

// u32 length (text bytes + 1), the text, one zero byte. maxText is the
// largest text length accepted.
int32_t PackText(PackageBuffer& buf, const std::string& text, uint32_t maxText, bool emptyOk,
                 TextCheck check);
// Any length the wire gives is taken; the terminator is skipped unread.
int32_t UnpackText(PackageBuffer& buf, std::string& text);

inline int32_t PackU64(PackageBuffer& buf, const std::unique_ptr<UInt64Value>& v) {
    return v ? v->pack(buf) : rc::kNullReference;
}
inline int32_t UnpackU64(PackageBuffer& buf, const std::unique_ptr<UInt64Value>& v) {
    return v ? v->unpack(buf) : rc::kNullReference;
}

template <class R>
int32_t PackMember(PackageBuffer& buf, const std::unique_ptr<R>& m, uint32_t cut) {
    return m ? m->pack(buf, cut) : rc::kNullReference;
}
template <class R>
int32_t UnpackMember(PackageBuffer& buf, const std::unique_ptr<R>& m, uint32_t cut) {
    return m ? m->unpack(buf, cut) : rc::kNullReference;
}

template <class U>
int32_t PackUnion(PackageBuffer& buf, const std::unique_ptr<U>& u, int64_t selector, uint32_t cut) {
    return u ? u->pack(selector, buf, cut) : rc::kNullReference;
}
template <class U>
int32_t UnpackUnion(PackageBuffer& buf, const std::unique_ptr<U>& u, int64_t selector,
                    uint32_t cut) {
    return u ? u->unpack(selector, buf, cut) : rc::kNullReference;
}

// A union's record case: a fresh record replaces whatever the slot held.
template <class R>
int32_t UnpackCase(PackageBuffer& buf, std::unique_ptr<R>& slot, uint32_t cut) {
    slot = std::make_unique<R>();
    return slot->unpack(buf, cut);
}

// How array elements are packed: the cut-off handed to record elements, and
// the text bound and checks of string elements (which may always be empty).
struct ElementRules {
    uint32_t cut;
    uint32_t maxText = kNoTextBound;
    TextCheck textCheck = TextCheck::AfterLengthRoom;
};

template <std::integral T>
int32_t PackElement(PackageBuffer& buf, T v, const ElementRules&) {
    return PackInt(buf, v);
}
inline int32_t PackElement(PackageBuffer& buf, const UInt64Value& v, const ElementRules&) {
    return v.pack(buf);
}
inline int32_t PackElement(PackageBuffer& buf, const std::string& v, const ElementRules& r) {
    return PackText(buf, v, r.maxText, true, r.textCheck);
}
template <class R>
int32_t PackElement(PackageBuffer& buf, const std::unique_ptr<R>& v, const ElementRules& r) {
    return v ? v->pack(buf, r.cut) : rc::kNullReference;
}

template <std::integral T>
int32_t UnpackAppend(PackageBuffer& buf, std::vector<T>& v, const ElementRules&) {
    T x{};
    if (int32_t res = UnpackInt(buf, x)) return res;
    v.push_back(x);
    return rc::kOk;
}
// u64 and record elements join the array before they are read, so a failing
// element stays with what it managed to read.
inline int32_t UnpackAppend(PackageBuffer& buf, std::vector<UInt64Value>& v, const ElementRules&) {
    return v.emplace_back().unpack(buf);
}
inline int32_t UnpackAppend(PackageBuffer& buf, std::vector<std::string>& v, const ElementRules&) {
    std::string x;
    if (int32_t res = UnpackText(buf, x)) return res;
    v.push_back(std::move(x));
    return rc::kOk;
}
template <class R>
int32_t UnpackAppend(PackageBuffer& buf, std::vector<std::unique_ptr<R>>& v,
                     const ElementRules& r) {
    v.push_back(std::make_unique<R>());
    return v.back()->unpack(buf, r.cut);
}

// Writes the first `due` elements. emptyFails is the family's rule for this
// element kind: an empty array fails with -7 before anything is written.
template <class E>
int32_t PackElements(PackageBuffer& buf, const std::vector<E>& v, int64_t due, bool emptyFails,
                     const ElementRules& r) {
    if (emptyFails && due > 0 && v.empty()) return rc::kEmptyArray;
    for (int64_t i = 0; i < due; ++i) {
        if (static_cast<size_t>(i) >= v.size()) return rc::kMissingElement;
        if (int32_t res = PackElement(buf, v[static_cast<size_t>(i)], r)) return res;
    }
    return rc::kOk;
}

template <class E>
int32_t PackFixed(PackageBuffer& buf, const std::vector<E>& v, uint32_t size, bool emptyFails,
                  const ElementRules& r) {
    return PackElements(buf, v, size, emptyFails, r);
}

template <class E>
int32_t PackCounted(PackageBuffer& buf, const std::vector<E>& v, int64_t count, uint32_t bound,
                    bool emptyFails, const ElementRules& r) {
    if (count < 0) return rc::kNegativeCount;
    if (count > bound) return rc::kCountAboveBound;
    return PackElements(buf, v, count, emptyFails, r);
}

// Unpacking replaces the array's elements, so a record that is read twice
// never keeps elements of the first read.
template <class E>
int32_t UnpackElements(PackageBuffer& buf, std::vector<E>& v, int64_t due, const ElementRules& r) {
    v.clear();
    for (int64_t i = 0; i < due; ++i) {
        if (int32_t res = UnpackAppend(buf, v, r)) return res;
    }
    return rc::kOk;
}

template <class E>
int32_t UnpackFixed(PackageBuffer& buf, std::vector<E>& v, uint32_t size, const ElementRules& r) {
    return UnpackElements(buf, v, size, r);
}

template <class E>
int32_t UnpackCounted(PackageBuffer& buf, std::vector<E>& v, int64_t count, uint32_t bound,
                      const ElementRules& r) {
    if (count < 0) return rc::kNegativeCount;
    if (count > bound) return rc::kCountAboveBound;
    return UnpackElements(buf, v, count, r);
}

// A fixed array of strings whose every element first takes its length's room
// and only then is checked: a missing element fails with -9 after the
// position has moved by 4, like a failed string field.
int32_t PackFixedTextsLengthFirst(PackageBuffer& buf, const std::vector<std::string>& v,
                                  uint32_t size, uint32_t maxText);

// Versioned records: the indicator on the wire is the cut-off packed at,
// also in what a pack that failed on a later field leaves behind. Returns
// fieldsResult, or -5 when the fields wrote less than the indicator.
int32_t FillVersionIndicator(PackageBuffer& buf, uint32_t start, uint32_t offset, uint32_t width,
                             uint32_t cut, int32_t fieldsResult);
// Peeks a received indicator; -1 when it does not fit, -2 outside base..newest.
int32_t PeekVersionIndicator(PackageBuffer& buf, uint32_t offset, uint32_t width, uint32_t base,
                             uint32_t newest, uint32_t& version);

}  // namespace wire
