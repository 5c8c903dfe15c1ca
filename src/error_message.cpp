#include "tamarak/lcf_error.h"

#include <cstdarg>
#include <cstdio>

namespace tamarak {

thread_local std::string ErrorMessage;

void SetErrorMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  va_list again;
  va_copy(again, args);
  // Measure first so that texts of any length are kept whole.
  int length = std::vsnprintf(nullptr, 0, format, args);
  va_end(args);
  std::string text;
  if (length > 0) {
    text.resize(static_cast<size_t>(length) + 1);
    std::vsnprintf(&text[0], text.size(), format, again);
    text.resize(static_cast<size_t>(length));
  }
  va_end(again);
  ErrorMessage = std::move(text);
}

}  // namespace tamarak
