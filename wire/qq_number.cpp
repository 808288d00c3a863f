/*
 * Parses decimal text with Poco's unsigned parser, ',' grouping, failing to nothing.
 */
#include "wire/qq_number.h"

#include <Poco/NumberParser.h>

std::optional<std::uint32_t> ParseQqNumber(const std::string& text) {
    // Makes unsigned exactly 32 bits, so the parser's range is the number's range.
    static_assert(sizeof(unsigned) == sizeof(std::uint32_t));
    unsigned number = 0;
    if (!Poco::NumberParser::tryParseUnsigned(text, number, ',')) return std::nullopt;
    return number;
}
