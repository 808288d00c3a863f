#pragma once

#include <cstdint>
#include <span>

#include "wire/macros.h"

// A result code, by its protocol word, and the line it is logged with.
struct CodeText {
    CMacros::Name word;
    const char* text;
};

// The line of `code` in `table`; `otherwise` when the table does not name it.
inline const char* TextOf(std::span<const CodeText> table, std::int64_t code,
                          const char* otherwise) {
    const CMacros& macros = CMacros::GetInstance();
    for (const CodeText& entry : table)
        if (macros.Is(code, entry.word)) return entry.text;
    return otherwise;
}
