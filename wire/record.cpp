/*
 * IntRef keeps an untyped pointer plus the kind chosen by its constructor, and every method
 * switches on that kind to cast the pointer back. get widens the value to int64_t, fits tests a
 * value against the type's range, and set truncates.
 */
#include "wire/record.h"

#include <utility>

// The empty name after the switch is reached only for a kind outside the enum.
const char* IntRef::typeName() const {
    switch (kind_) {
        case IntKind::U8:
            return "u8";
        case IntKind::I8:
            return "i8";
        case IntKind::U16:
            return "u16";
        case IntKind::I16:
            return "i16";
        case IntKind::U32:
            return "u32";
        case IntKind::I32:
            return "i32";
    }
    return "";
}

bool IntRef::fits(int64_t v) const {
    switch (kind_) {
        case IntKind::U8:
            // std::in_range compares exactly across signedness: on U8, fits(-1) is false,
            // fits(255) is true and fits(256) is false.
            return std::in_range<uint8_t>(v);
        case IntKind::I8:
            return std::in_range<int8_t>(v);
        case IntKind::U16:
            return std::in_range<uint16_t>(v);
        case IntKind::I16:
            return std::in_range<int16_t>(v);
        case IntKind::U32:
            return std::in_range<uint32_t>(v);
        case IntKind::I32:
            return std::in_range<int32_t>(v);
    }
    return false;
}

int64_t IntRef::get() const {
    switch (kind_) {
        case IntKind::U8:
            // Every kind fits in int64_t, so get never changes a value: a U32 field holding
            // 0xFFFFFFFF reads as 4294967295, not -1.
            return *static_cast<uint8_t*>(p_);
        case IntKind::I8:
            return *static_cast<int8_t*>(p_);
        case IntKind::U16:
            return *static_cast<uint16_t*>(p_);
        case IntKind::I16:
            return *static_cast<int16_t*>(p_);
        case IntKind::U32:
            return *static_cast<uint32_t*>(p_);
        case IntKind::I32:
            return *static_cast<int32_t*>(p_);
    }
    return 0;
}

// set stores v modulo 2 to the field's width and reports nothing: set(300) on U8 stores 44, and
// set(-1) on U32 stores 4294967295. Callers that need a range check call fits first.
void IntRef::set(int64_t v) const {
    switch (kind_) {
        case IntKind::U8:
            *static_cast<uint8_t*>(p_) = static_cast<uint8_t>(v);
            break;
        case IntKind::I8:
            *static_cast<int8_t*>(p_) = static_cast<int8_t>(v);
            break;
        case IntKind::U16:
            *static_cast<uint16_t*>(p_) = static_cast<uint16_t>(v);
            break;
        case IntKind::I16:
            *static_cast<int16_t*>(p_) = static_cast<int16_t>(v);
            break;
        case IntKind::U32:
            *static_cast<uint32_t*>(p_) = static_cast<uint32_t>(v);
            break;
        case IntKind::I32:
            *static_cast<int32_t*>(p_) = static_cast<int32_t>(v);
            break;
    }
}
