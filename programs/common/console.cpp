// The messages; the console's set-up and the wait for a key differ by
// system (console_posix.cpp, console_windows.cpp).
#include "console.h"

#include <cstdio>

void PauseBeforeExit() {
  // After the reason on standard error, which the prompt must follow.
  std::fflush(stderr);
  // The same words on every system, so that the programs' output can be
  // compared across them; on Windows any key ends the wait, Enter too.
  std::fputs("Press Enter to exit.\n", stdout);
  WaitForKey();
}

void ReportFailure(const char* first_line, const std::string& name, const std::string& reason) {
  std::printf(first_line, name.c_str());
  // Standard output first, so that the first line comes before the reason
  // when both go to the same console.
  std::fflush(stdout);
  std::fputs(reason.c_str(), stderr);
  PauseBeforeExit();
}

void Warn(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text.c_str());
}
