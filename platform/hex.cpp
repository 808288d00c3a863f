/*
 * Converts bytes to and from hex text, two digits per byte, high half first; decoding accepts
 * either letter case.
 */
#include "platform/hex.h"

std::string toHex(const std::string& bytes, bool upperCase) {
    const char* digits = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (unsigned char byte : bytes) {
        // Example: byte 0xA7 gives 'a' then '7' in lower case.
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

bool isHex(const std::string& text) {
    for (char c : text) {
        if (hexDigitValue(c) < 0) return false;
    }
    return true;
}

std::optional<std::string> fromHex(const std::string& text) {
    // Empty text decodes to empty bytes.
    if (text.size() % 2 != 0 || !isHex(text)) return std::nullopt;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    for (std::size_t i = 0; i < text.size(); i += 2)
        bytes += static_cast<char>(hexDigitValue(text[i]) * 16 + hexDigitValue(text[i + 1]));
    return bytes;
}

int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
