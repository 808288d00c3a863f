#pragma once

#include <string>

// The body of the user-info request packed at the newest version, in hex:
// sub-operation 1, then Cmd2Op1 (1, four empty strings, 0, 0, 0, 0).
inline const std::string kUserInfoRequestBody =
    "0101"
    "0000000100"
    "0000000100"
    "0000000100"
    "0000000100"
    "00000000"
    "00"
    "00000000"
    "00";
