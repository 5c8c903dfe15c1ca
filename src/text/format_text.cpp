/*
 * Formats in two passes, measuring and then writing; a formatting error gives an empty string.
 */
#include "text/format_text.h"

#include <cstdio>

namespace tamarak {

std::string FormatText(const char* format, va_list args) {
  va_list again;
  va_copy(again, args);
  int length = std::vsnprintf(nullptr, 0, format, args);
  std::string text;
  if (length > 0) {
    // Room for vsnprintf's terminating null: "abc" takes 4, then shrinks to 3.
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  return text;
}

}  // namespace tamarak
