/*
 * Formats printf-style text into a message kept per thread, so threads do not overwrite each
 * other's errors.
 */
#include "tamarak/error_message.h"

#include <cstdarg>
#include <cstdio>

#include "format_text.h"

namespace tamarak {

thread_local std::string ErrorMessage;

void SetErrorMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ErrorMessage = FormatText(format, args);
  va_end(args);
}

}  // namespace tamarak
