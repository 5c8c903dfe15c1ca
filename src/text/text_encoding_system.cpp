// The one place where the platform decides what the empty code page means.
#include "text/text_encoding.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#endif

namespace tamarak {

int TextEncoding::DefaultCodePage() {
#ifdef _WIN32
  // The game engine converts with the system's ANSI code page (932 on a
  // Japanese system), so its saves carry text in that one.
  return static_cast<int>(GetACP());
#else
  // No ANSI code page here: Western European, the code page of most games
  // that do not name theirs.
  return 1252;
#endif
}

}  // namespace tamarak
