#pragma once

#include <string>

namespace sim {

// A PNG picture (8-bit grey) that shows `code` in large letters over a
// speckled ground, as a captcha picture does. It knows the letters of the
// local web login's captcha code; any other character is left blank.
std::string CaptchaPicture(const std::string& code);

}  // namespace sim
