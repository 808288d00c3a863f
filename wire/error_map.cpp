/*
 * Holds the message text of each result code, indexed by the code's negation.
 */
#include "wire/error_map.h"

CErrorMap::CErrorMap()
    : messages_{
          "no error",
          "data in buffer do not cover a complete package",
          "version-indicator is invalid",
          "reference is null",
          "refer to an invalid position, when set sizeinfo",
          "refer to an invalid position, when set version-indicator",
          "length of string surpass customed-size",
          "array-type reference is null",
          "value of refer is bigger than that of count",
          "element of array is undefined",
          "value of refer is minus",
      } {}

const std::string& CErrorMap::Message(int32_t code) const {
    static const std::string unknown;
    // Code -6 reads messages_[6]; anything above 0 or below -10 gets one shared empty string, so
    // the returned reference stays valid.
    if (code > 0 || code < -10) return unknown;
    return messages_[static_cast<size_t>(-code)];
}
