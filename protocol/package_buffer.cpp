/*
 * A byte buffer for packing and unpacking frames, with integers in big-endian order. Packing
 * starts from Reset, which fills the buffer with capacity zero bytes; reading starts from Load
 * with the received bytes. One position serves both: writes advance it and set the overflow mark
 * when out of room, and reads clamp it to the end. Wider integers are built from byte steps, high
 * byte first, and the *At methods touch a given index without moving the position.
 */
#include "protocol/package_buffer.h"

#include <algorithm>

PackageBuffer::PackageBuffer(uint32_t capacity) : capacity_(capacity) { Reset(); }

void PackageBuffer::Reset() {
    // The data always has full capacity after Reset; Packed returns only the bytes up to the
    // position.
    data_.assign(capacity_, 0);
    position_ = 0;
    remaining_ = 0;
    overflowed_ = false;
}

void PackageBuffer::Load(std::string_view bytes) {
    // The loaded bytes replace the data, so its size is now theirs and not the capacity.
    data_.assign(bytes.begin(), bytes.end());
    position_ = 0;
    overflowed_ = false;
    UpdateRemaining();
}

void PackageBuffer::UpdateRemaining() {
    // The position can equal the size, which leaves 0 to read.
    remaining_ = position_ < data_.size() ? static_cast<uint32_t>(data_.size() - position_) : 0;
}

std::string PackageBuffer::Packed() const {
    const size_t end = std::min<size_t>(position_, data_.size());
    return std::string(data_.begin(), data_.begin() + static_cast<std::ptrdiff_t>(end));
}

void PackageBuffer::PutAt(uint32_t index, uint8_t v) {
    // An index out of range drops the byte and sets the overflow mark; the data never grows.
    if (index >= data_.size()) {
        overflowed_ = true;
        return;
    }
    data_[index] = v;
}

void PackageBuffer::WriteU8(uint8_t v) {
    PutAt(position_, v);
    // At the end of the data, PutAt sets the overflow mark and Skip keeps the position at the
    // size.
    Skip(1);
}

void PackageBuffer::WriteU16(uint16_t v) {
    // 0x1234 is written as 0x12 and then 0x34.
    WriteU8(static_cast<uint8_t>(v >> 8));
    WriteU8(static_cast<uint8_t>(v));
}

void PackageBuffer::WriteU32(uint32_t v) {
    WriteU16(static_cast<uint16_t>(v >> 16));
    WriteU16(static_cast<uint16_t>(v));
}

void PackageBuffer::WriteBytes(std::string_view bytes) {
    for (char c : bytes) WriteU8(static_cast<uint8_t>(c));
}

void PackageBuffer::Skip(uint32_t n) {
    // The position never runs past the data, so Packed() and later writes
    // stay inside it; running out of room is what the overflow mark records.
    if (n > data_.size() - std::min<size_t>(position_, data_.size())) {
        overflowed_ = true;
        position_ = static_cast<uint32_t>(data_.size());
        return;
    }
    position_ += n;
}

uint8_t PackageBuffer::ReadU8() {
    const uint8_t v = ByteAt(position_);
    // The sum is computed in 64 bits, so it cannot wrap, and the position stops at the end of the
    // data.
    position_ = std::min<uint64_t>(uint64_t{position_} + 1, data_.size());
    UpdateRemaining();
    return v;
}

uint16_t PackageBuffer::ReadU16() {
    const uint16_t hi = ReadU8();
    // hi is read in its own statement: inside a single expression the order of the two ReadU8
    // calls would not be fixed.
    return static_cast<uint16_t>((hi << 8) | ReadU8());
}

uint32_t PackageBuffer::ReadU32() {
    const uint32_t hi = ReadU16();
    return (hi << 16) | ReadU16();
}

std::string PackageBuffer::ReadBytes(uint32_t n) {
    const size_t start = std::min<size_t>(position_, data_.size());
    // Fewer than n bytes come back when the data runs out: with 3 bytes left, ReadBytes(5) returns
    // 3 and leaves the position at the end.
    const size_t count = std::min<size_t>(n, data_.size() - start);
    std::string out(reinterpret_cast<const char*>(data_.data()) + start, count);
    position_ = static_cast<uint32_t>(start + count);
    UpdateRemaining();
    return out;
}

void PackageBuffer::WriteU8At(uint32_t index, uint8_t v) { PutAt(index, v); }

void PackageBuffer::WriteU16At(uint32_t index, uint16_t v) {
    PutAt(index, static_cast<uint8_t>(v >> 8));
    // WriteU16At(4, 0xABCD) sets byte 4 to 0xAB and byte 5 to 0xCD; either index out of range sets
    // the overflow mark.
    PutAt(index + 1, static_cast<uint8_t>(v));
}

void PackageBuffer::WriteU32At(uint32_t index, uint32_t v) {
    WriteU16At(index, static_cast<uint16_t>(v >> 16));
    WriteU16At(index + 2, static_cast<uint16_t>(v));
}

uint8_t PackageBuffer::PeekU8At(uint32_t index) {
    // Peeks leave the position where it is and only refresh remaining_.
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
    // The indices are 64-bit, so index + 3 cannot wrap.
    for (uint64_t i = 0; i < 4; ++i) v = (v << 8) | ByteAt(index + i);
    return v;
}
