/*
 * Converts text between UTF-8 and code page 936 using POCO encodings. Encoding goes through a
 * TextConverter. Decoding walks the bytes itself with the encoding's character map, so a bad byte
 * becomes U+FFFD in place and the bytes after it are still decoded. Each call builds its own
 * encoding objects.
 */
#include "platform/code_page.h"

#include <Poco/TextConverter.h>
#include <Poco/UTF8Encoding.h>
#include <Poco/Windows936Encoding.h>

namespace {

constexpr int kReplacement = 0xFFFD;
constexpr unsigned char kFirstNonAscii = 0x80;

}  // namespace

std::string utf8ToCp936(const std::string& text) {
    Poco::UTF8Encoding utf8;
    Poco::Windows936Encoding cp936;
    // Characters the target lacks become '?' instead of failing the conversion.
    Poco::TextConverter converter(utf8, cp936, '?');
    std::string result;
    converter.convert(text, result);
    return result;
}

std::string cp936ToUtf8(const std::string& text, std::size_t* replaced) {
    const Poco::Windows936Encoding cp936;
    Poco::UTF8Encoding utf8;
    const auto& kinds = cp936.characterMap();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t invalid = 0;
    std::string result;
    for (std::size_t at = 0; at < text.size();) {
        int character = kinds[bytes[at]];
        std::size_t used = 1;
        // Negative: a lead byte whose character needs that many bytes.
        if (character < -1 && at + 1 < text.size()) {
            // A negative result means the two bytes form no character.
            character = cp936.queryConvert(bytes + at, 2);
            // A broken pair gives back an ASCII second byte, so one bad byte
            // never swallows the separator after it.
            if (character >= 0 || bytes[at + 1] >= kFirstNonAscii) used = 2;
        }
        if (character < 0) {
            character = kReplacement;
            ++invalid;
        }
        unsigned char encoded[4];
        // The UTF-8 form of any character here fits the 4-byte buffer; U+FFFD takes 3 bytes.
        const int length = utf8.convert(character, encoded, sizeof encoded);
        result.append(reinterpret_cast<const char*>(encoded), static_cast<std::size_t>(length));
        at += used;
    }
    // Replacements are counted even when nobody asks for the count.
    if (replaced) *replaced = invalid;
    return result;
}

bool isValidUtf8(const std::string& text) {
    Poco::UTF8Encoding utf8;
    Poco::TextConverter converter(utf8, utf8);
    std::string ignored;
    // The converter returns how many sequences it could not convert; UTF-8 to UTF-8 therefore
    // counts invalid input, and empty text counts as valid.
    return converter.convert(text, ignored) == 0;
}
