#pragma once

#include <cstdint>
#include <string>

class PackageBuffer;

// The protocol's 64-bit integer: high u32 then low u32 on the wire, kept with
// its unsigned decimal text.
class UInt64Value {
  public:
    UInt64Value(uint32_t high = 0, uint32_t low = 0) { Set(high, low); }

    void Set(uint32_t high, uint32_t low);
    void SetValue(uint64_t v) { Set(static_cast<uint32_t>(v >> 32), static_cast<uint32_t>(v)); }

    uint32_t High() const { return high_; }
    uint32_t Low() const { return low_; }
    uint64_t Value() const { return (uint64_t{high_} << 32) | low_; }
    const std::string& Text() const { return text_; }

    int32_t pack(PackageBuffer& buf) const;
    // Fewer than 8 bytes left: -1, and neither the value nor the position moves.
    int32_t unpack(PackageBuffer& buf);

    bool operator==(const UInt64Value& o) const { return Value() == o.Value(); }

  private:
    uint32_t high_ = 0;
    uint32_t low_ = 0;
    std::string text_;
};
