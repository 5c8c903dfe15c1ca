// printf-style formatting into a string of any length.
#pragma once

#include <cstdarg>
#include <string>

namespace tamarak {

// The text `format` makes of `args`; measured first, so that texts of any
// length are kept whole. `args` is used up.
std::string FormatText(const char* format, va_list args);

}  // namespace tamarak
