#include "platform/code_page.h"

#include <Poco/TextConverter.h>
#include <Poco/UTF8Encoding.h>
#include <Poco/UnicodeConverter.h>
#include <Poco/Windows936Encoding.h>

std::string utf8ToCp936(const std::string& text) {
    Poco::UTF8Encoding utf8;
    Poco::Windows936Encoding cp936;
    Poco::TextConverter converter(utf8, cp936, '?');
    std::string result;
    converter.convert(text, result);
    return result;
}

std::string cp936ToUtf8(const std::string& text) {
    Poco::Windows936Encoding cp936;
    Poco::UTF8Encoding utf8;
    Poco::TextConverter converter(cp936, utf8);
    std::string result;
    if (converter.convert(text, result) != 0) return {};
    return result;
}

std::string utf16ToCp936(const std::u16string& text) {
    std::string utf8;
    Poco::UnicodeConverter::convert(Poco::UTF16String(text.begin(), text.end()), utf8);
    return utf8ToCp936(utf8);
}

std::u16string cp936ToUtf16(const std::string& text) {
    const std::string utf8 = cp936ToUtf8(text);
    Poco::UTF16String wide;
    Poco::UnicodeConverter::convert(utf8, wide);
    return {wide.begin(), wide.end()};
}
