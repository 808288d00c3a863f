#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The byte buffer every package is packed into and read from.
//
// A packing buffer is exactly kCapacity bytes (unless made larger); a write
// that would reach past the data is dropped whole, leaving the position, and
// marks the buffer as overflowed, which the codecs treat as a failed pack.
// A reading buffer holds exactly the received bytes. Callers test
// Remaining() before each read; the reads themselves also stay inside the
// data and yield 0 past its end.
class PackageBuffer {
  public:
    static constexpr uint32_t kCapacity = 6144;

    PackageBuffer() : PackageBuffer(kCapacity) {}
    // A packing buffer of another size, for what the program only ever
    // receives but tests and the local game world must produce (the static
    // game tables run far past kCapacity).
    explicit PackageBuffer(uint32_t capacity);

    void Reset();
    void Load(std::string_view bytes);
    void UpdateRemaining();

    uint32_t Position() const { return position_; }
    // Bytes left to read, as of the last read, peek or load; writes leave it.
    uint32_t Remaining() const { return remaining_; }
    bool Overflowed() const { return overflowed_; }
    const std::vector<uint8_t>& Data() const { return data_; }
    // The packed bytes: index 0 up to the position.
    std::string Packed() const;

    void WriteU8(uint8_t v);
    void WriteU16(uint16_t v);
    void WriteU32(uint32_t v);
    void WriteBytes(std::string_view bytes);
    // Moves the position on without writing, to leave room for a length that
    // is filled in afterwards.
    void Skip(uint32_t n);

    uint8_t ReadU8();
    uint16_t ReadU16();
    int16_t ReadI16() { return static_cast<int16_t>(ReadU16()); }
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    std::string ReadBytes(uint32_t n);

    void WriteU8At(uint32_t index, uint8_t v);
    void WriteU16At(uint32_t index, uint16_t v);
    void WriteU32At(uint32_t index, uint32_t v);
    uint8_t PeekU8At(uint32_t index);
    uint16_t PeekU16At(uint32_t index);
    uint32_t PeekU32At(uint32_t index);

  private:
    // False, and the overflow mark set, when the bytes would pass the data.
    bool Fits(uint64_t index, uint64_t width);
    bool PutBigEndianAt(uint32_t index, uint32_t v, uint32_t width);
    void WriteBigEndian(uint32_t v, uint32_t width);
    uint8_t ByteAt(uint64_t index) const { return index < data_.size() ? data_[index] : 0; }

    uint32_t position_ = 0;
    uint32_t remaining_ = 0;
    bool overflowed_ = false;
    uint32_t capacity_;
    std::vector<uint8_t> data_;
};
