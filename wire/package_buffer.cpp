/*
 * Implements the byte buffer that packages are packed into and read from. A packing buffer starts
 * as its capacity of zero bytes. Each write lands whole or not at all: one that would pass the
 * data sets the overflow mark and leaves the position unchanged. A reading buffer is loaded with
 * exactly the received bytes, and its reads clamp the position to the data and yield 0 past the
 * end. Remaining is recomputed only by reads, peeks and Load, so it trails after writes. All
 * numbers are big-endian, written either at the position or at a fixed index for lengths filled in
 * later.
 */
#include "wire/package_buffer.h"

#include <algorithm>

// Reset does the sizing, so a packing buffer has its full room from construction on.
PackageBuffer::PackageBuffer(uint32_t capacity) : capacity_(capacity) { Reset(); }

void PackageBuffer::Reset() {
    data_.assign(capacity_, 0);
    position_ = 0;
    // Remaining stays 0 although the data holds capacity bytes, until a peek or read recomputes
    // it.
    remaining_ = 0;
    overflowed_ = false;
}

// The data becomes exactly the received bytes while capacity_ is kept, so only a later Reset
// returns to the packing size.
void PackageBuffer::Load(std::string_view bytes) {
    data_.assign(bytes.begin(), bytes.end());
    position_ = 0;
    overflowed_ = false;
    UpdateRemaining();
}

void PackageBuffer::UpdateRemaining() {
    // The guard gives 0 once the position sits at or past the end of the data.
    remaining_ = position_ < data_.size() ? static_cast<uint32_t>(data_.size() - position_) : 0;
}

std::string PackageBuffer::Packed() const {
    const size_t end = std::min<size_t>(position_, data_.size());
    return std::string(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(end));
}

// The sum is taken in 64 bits so that a large index cannot wrap: index 0xFFFFFFFF with width 4
// would otherwise wrap to 3 and pass.
bool PackageBuffer::Fits(uint64_t index, uint64_t width) {
    if (index + width <= data_.size()) return true;
    overflowed_ = true;
    return false;
}

bool PackageBuffer::PutBigEndianAt(uint32_t index, uint32_t v, uint32_t width) {
    // All bytes or none: a value cut at the end would leave a wrong number.
    if (!Fits(index, width)) return false;
    // Only the low width bytes of v are written, high byte first: v 0x01020304 with width 2 writes
    // 0x03, then 0x04.
    for (uint32_t i = 0; i < width; ++i)
        data_[index + i] = static_cast<uint8_t>(v >> (8 * (width - 1 - i)));
    return true;
}

void PackageBuffer::WriteBigEndian(uint32_t v, uint32_t width) {
    // The position moves only when the whole value was stored, so a dropped write leaves it for
    // the caller to notice through Overflowed().
    if (PutBigEndianAt(position_, v, width)) position_ += width;
}

void PackageBuffer::WriteU8(uint8_t v) { WriteBigEndian(v, 1); }

void PackageBuffer::WriteU16(uint16_t v) { WriteBigEndian(v, 2); }

void PackageBuffer::WriteU32(uint32_t v) { WriteBigEndian(v, 4); }

void PackageBuffer::WriteBytes(std::string_view bytes) {
    // Text follows the same whole-or-nothing rule as numbers, with no partial copy.
    if (!Fits(position_, bytes.size())) return;
    std::copy(bytes.begin(), bytes.end(), data_.begin() + position_);
    position_ += static_cast<uint32_t>(bytes.size());
}

void PackageBuffer::Skip(uint32_t n) {
    // The position never runs past the data, so Packed() and later writes
    // stay inside it; running out of room is what the overflow mark records.
    if (n > data_.size() - std::min<size_t>(position_, data_.size())) {
        // With 6144 bytes of data and the position at 6142, Skip(4) sets the mark and parks the
        // position at 6144.
        overflowed_ = true;
        position_ = static_cast<uint32_t>(data_.size());
        return;
    }
    position_ += n;
}

uint8_t PackageBuffer::ReadU8() {
    const uint8_t v = ByteAt(position_);
    // The position is clamped to the data size, and the 64-bit addition keeps a position of
    // 0xFFFFFFFF from wrapping to 0.
    position_ = std::min<uint64_t>(uint64_t{position_} + 1, data_.size());
    UpdateRemaining();
    return v;
}

uint16_t PackageBuffer::ReadU16() {
    // The high byte is read into its own variable first, because the order in which the two
    // operands of | are evaluated is unspecified.
    const uint16_t hi = ReadU8();
    return static_cast<uint16_t>((hi << 8) | ReadU8());
}

uint32_t PackageBuffer::ReadU32() {
    const uint32_t hi = ReadU16();
    return (hi << 16) | ReadU16();
}

// When the data ends early, fewer than n bytes come back and no error is reported.
std::string PackageBuffer::ReadBytes(uint32_t n) {
    const size_t start = std::min<size_t>(position_, data_.size());
    const size_t count = std::min<size_t>(n, data_.size() - start);
    std::string out(reinterpret_cast<const char*>(data_.data()) + start, count);
    position_ = static_cast<uint32_t>(start + count);
    UpdateRemaining();
    return out;
}

// Writes at an index leave the position and Remaining alone; one past the data is dropped whole
// and sets the overflow mark.
void PackageBuffer::WriteU8At(uint32_t index, uint8_t v) { PutBigEndianAt(index, v, 1); }

void PackageBuffer::WriteU16At(uint32_t index, uint16_t v) { PutBigEndianAt(index, v, 2); }

void PackageBuffer::WriteU32At(uint32_t index, uint32_t v) { PutBigEndianAt(index, v, 4); }

// Peeks refresh Remaining but never move the position; bytes past the data read as 0.
uint8_t PackageBuffer::PeekU8At(uint32_t index) {
    UpdateRemaining();
    return ByteAt(index);
}

uint16_t PackageBuffer::PeekU16At(uint32_t index) {
    UpdateRemaining();
    return static_cast<uint16_t>((ByteAt(index) << 8) | ByteAt(uint64_t{index} + 1));
}

uint32_t PackageBuffer::PeekU32At(uint32_t index) {
    UpdateRemaining();
    uint32_t v = 0;
    for (uint64_t i = 0; i < 4; ++i) v = (v << 8) | ByteAt(index + i);
    return v;
}
