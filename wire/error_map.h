/*
 * Names the pack and unpack result codes, zero for success and negatives for failures, and maps
 * each to its message text through a singleton.
 */
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "wire/singleton.h"

// Result codes of every pack and unpack, with their message texts.
namespace rc {
inline constexpr int32_t kOk = 0;
inline constexpr int32_t kShortBuffer = -1;
inline constexpr int32_t kBadVersion = -2;
inline constexpr int32_t kNullReference = -3;
inline constexpr int32_t kBadSizePosition = -4;
inline constexpr int32_t kBadVersionPosition = -5;
inline constexpr int32_t kStringTooLong = -6;
inline constexpr int32_t kEmptyArray = -7;
inline constexpr int32_t kCountAboveBound = -8;
inline constexpr int32_t kMissingElement = -9;
inline constexpr int32_t kNegativeCount = -10;
}  // namespace rc

class CErrorMap : public CSingleton<CErrorMap> {
  public:
    // The same codes as members, for code that reaches them through the singleton instance.
    const int32_t codeOk = rc::kOk;
    const int32_t codeShortBuffer = rc::kShortBuffer;
    const int32_t codeBadVersion = rc::kBadVersion;
    const int32_t codeNullReference = rc::kNullReference;
    const int32_t codeBadSizePosition = rc::kBadSizePosition;
    const int32_t codeBadVersionPosition = rc::kBadVersionPosition;
    const int32_t codeStringTooLong = rc::kStringTooLong;
    const int32_t codeEmptyArray = rc::kEmptyArray;
    const int32_t codeCountAboveBound = rc::kCountAboveBound;
    const int32_t codeMissingElement = rc::kMissingElement;
    const int32_t codeNegativeCount = rc::kNegativeCount;

    // The text of a result code; codes outside 0..-10 have none.
    const std::string& Message(int32_t code) const;

  private:
    friend class CSingleton<CErrorMap>;
    // Private, so only CSingleton can make the one instance.
    CErrorMap();

    // Slot i holds the text of code -i; the order of the texts must follow rc for Message to match
    // codes to texts.
    std::array<std::string, 11> messages_;
};
