#include "files/error_message.h"

#include <cstdarg>
#include <cstdio>

#include "text/format_text.h"
#include "platform/thread_owned.h"

namespace tamarak {

// Only the reference is thread_local: a thread_local string would be
// destroyed, in the Windows build, after its storage was freed.
thread_local std::string& ErrorMessage = ThreadOwned<std::string>();

void SetErrorMessage(const char* format, ...) {
  va_list args;
  va_start(args, format);
  ErrorMessage = FormatText(format, args);
  va_end(args);
}

}  // namespace tamarak
