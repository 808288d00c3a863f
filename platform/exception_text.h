#pragma once

#include <string>

// Inside a catch block: what the exception being handled says (a POCO
// exception's display text, a standard one's what()), "unknown exception"
// for anything else.
std::string CurrentExceptionText();
