/*
 * Implements text packing and unpacking, the length-first fixed text array, and the version
 * indicator of versioned records. A length first takes four bytes of room and is filled in with
 * WriteU32At once the text and its zero byte are written.
 */
#include "wire/record_codec.h"

namespace wire {

namespace {

int32_t CheckText(const std::string& text, uint32_t maxText, bool emptyOk) {
    // Emptiness is tested before length, so an empty text that must not be empty fails this way
    // even when maxText is 0.
    if (text.empty() && !emptyOk) return rc::kNullReference;
    if (text.size() > maxText) return rc::kStringTooLong;
    return rc::kOk;
}

}  // namespace

int32_t PackText(PackageBuffer& buf, const std::string& text, uint32_t maxText, bool emptyOk,
                 TextCheck check) {
    const uint32_t lengthAt = buf.Position();
    // With AfterLengthRoom a failing text still leaves four bytes skipped, while with
    // BeforeWriting nothing is written for it.
    if (check == TextCheck::AfterLengthRoom) buf.Skip(4);
    if (int32_t res = CheckText(text, maxText, emptyOk)) return res;
    if (check == TextCheck::BeforeWriting) buf.Skip(4);
    buf.WriteBytes(text);
    buf.WriteU8(0);
    // The length counts the zero byte: "abc" goes out as length 4, then a, b, c, 0.
    buf.WriteU32At(lengthAt, static_cast<uint32_t>(text.size() + 1));
    return rc::kOk;
}

int32_t UnpackText(PackageBuffer& buf, std::string& text) {
    if (buf.Remaining() < 4) return rc::kShortBuffer;
    const uint32_t length = buf.ReadU32();
    // A length of 0 is refused because length - 1 would wrap; a length of 4 reads three text bytes
    // and then skips the zero byte without checking its value.
    if (length == 0 || length > buf.Remaining()) return rc::kShortBuffer;
    text = buf.ReadBytes(length - 1);
    buf.ReadU8();
    return rc::kOk;
}

int32_t PackFixedTextsLengthFirst(PackageBuffer& buf, const std::vector<std::string>& v,
                                  uint32_t size, uint32_t maxText) {
    // An empty vector fails before anything is written, even when size is 0.
    if (v.empty()) return rc::kEmptyArray;
    for (uint32_t i = 0; i < size; ++i) {
        const uint32_t lengthAt = buf.Position();
        buf.Skip(4);
        // The four bytes are already skipped at this point, so a missing element at index i leaves
        // that room behind.
        if (i >= v.size()) return rc::kMissingElement;
        if (v[i].size() > maxText) return rc::kStringTooLong;
        buf.WriteBytes(v[i]);
        buf.WriteU8(0);
        buf.WriteU32At(lengthAt, static_cast<uint32_t>(v[i].size() + 1));
    }
    return rc::kOk;
}

int32_t FillVersionIndicator(PackageBuffer& buf, uint32_t start, uint32_t offset, uint32_t width,
                             uint32_t cut, int32_t fieldsResult) {
    // The indicator is filled only if the fields reached it: with start 10, offset 1 and width 2,
    // the position must be at least 13. A field's own error takes precedence over the position
    // error.
    if (buf.Position() < start + offset + width)
        return fieldsResult ? fieldsResult : rc::kBadVersionPosition;
    // Width 2 takes a u16, and any other width takes one byte, truncating cut.
    if (width == 2)
        buf.WriteU16At(start + offset, static_cast<uint16_t>(cut));
    else
        buf.WriteU8At(start + offset, static_cast<uint8_t>(cut));
    return fieldsResult;
}

int32_t PeekVersionIndicator(PackageBuffer& buf, uint32_t offset, uint32_t width, uint32_t base,
                             uint32_t newest, uint32_t& version) {
    // The indicator is only peeked at position + offset and never consumed; the fit test uses
    // Remaining as of the last read or peek.
    if (buf.Remaining() < offset + width) return rc::kShortBuffer;
    const uint32_t at = buf.Position() + offset;
    version = width == 2 ? buf.PeekU16At(at) : buf.PeekU8At(at);
    if (version < base || version > newest) return rc::kBadVersion;
    return rc::kOk;
}

}  // namespace wire
