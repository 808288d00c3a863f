#pragma once

#include <cstdint>

// Wire integers are big-endian; these turn a value as it stood in memory into
// host order (the host is little-endian).
constexpr uint16_t SwapBytes16(uint16_t v) { return static_cast<uint16_t>((v >> 8) | (v << 8)); }

constexpr uint32_t SwapBytes32(uint32_t v) {
    return (v >> 24) | ((v >> 8) & 0x0000FF00u) | ((v << 8) & 0x00FF0000u) | (v << 24);
}

constexpr uint16_t NetworkToHostU16(uint16_t v) { return SwapBytes16(v); }
constexpr int16_t NetworkToHostI16(uint16_t v) { return static_cast<int16_t>(SwapBytes16(v)); }
constexpr uint32_t NetworkToHostU32(uint32_t v) { return SwapBytes32(v); }
constexpr int32_t NetworkToHostI32(uint32_t v) { return static_cast<int32_t>(SwapBytes32(v)); }
