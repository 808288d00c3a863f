#pragma once

#include <optional>
#include <string>

std::string toHex(const std::string& bytes, bool upperCase = false);
// Nothing when the text has odd length or a non-hex character.
std::optional<std::string> fromHex(const std::string& text);
bool isHex(const std::string& text);
// The value of one hex digit; -1 for any other character.
int hexDigitValue(char c);
