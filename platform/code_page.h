#pragma once

#include <cstddef>
#include <string>

// Conversions to and from code page 936 (Simplified Chinese). Each call uses
// its own converter objects; no locale is touched, so threads never interfere.

// Characters that code page 936 lacks become "?"; invalid UTF-8 as well.
std::string utf8ToCp936(const std::string& text);
// A byte that does not form a character becomes U+FFFD and the rest is kept;
// `replaced`, when given, receives how many did not.
std::string cp936ToUtf8(const std::string& text, std::size_t* replaced = nullptr);
bool isValidUtf8(const std::string& text);
