/*
 * Writes the value as its high u32 then low u32 and reads it back the same way, with result codes
 * taken from the CErrorMap singleton.
 */
#include "wire/uint64_value.h"

#include "wire/error_map.h"
#include "wire/package_buffer.h"

void UInt64Value::Set(uint32_t high, uint32_t low) {
    high_ = high;
    low_ = low;
    // Rebuilt on every Set so Text() matches the parts; for example, high 1 and low 0 give
    // "4294967296".
    text_ = std::to_string(Value());
}

int32_t UInt64Value::pack(PackageBuffer& buf) const {
    buf.WriteU32(high_);
    buf.WriteU32(low_);
    return CErrorMap::GetInstance().codeOk;
}

int32_t UInt64Value::unpack(PackageBuffer& buf) {
    const CErrorMap& errors = CErrorMap::GetInstance();
    // Checked before either read, so a short buffer leaves the stored value and the buffer
    // position unchanged.
    if (buf.Remaining() < 8) return errors.codeShortBuffer;
    const uint32_t high = buf.ReadU32();
    const uint32_t low = buf.ReadU32();
    Set(high, low);
    return errors.codeOk;
}
