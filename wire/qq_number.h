#pragma once

#include <cstdint>
#include <optional>
#include <string>

// The QQ number of a decimal text, as the game carries it in every frame's
// identity: 32 bits, unsigned; ',' is taken as a thousands separator
// ("12,345"). Nothing when the text is no such number or the number does not
// fit those 32 bits.
std::optional<std::uint32_t> ParseQqNumber(const std::string& text);
