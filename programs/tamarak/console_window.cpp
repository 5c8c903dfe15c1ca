/*
 * Tells whether this process has the console to itself and whether stderr is a terminal, and holds
 * the window open until Enter.
 */
#include "console_window.h"

#include <cstdio>

#ifdef _WIN32
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

bool HasOwnConsoleWindow() {
#ifdef _WIN32
  // Two slots suffice, since only a count of exactly one matters.
  DWORD processes[2];
  return GetConsoleProcessList(processes, 2) == 1;
#else
  return false;
#endif
}

void WaitForKeyPress() {
  std::fputs("Press Enter to close this window.\n", stderr);
  std::fflush(stdout);
  std::getchar();
}

bool StderrIsTerminal() {
#ifdef _WIN32
  return _isatty(_fileno(stderr)) != 0;
#else
  return isatty(fileno(stderr)) != 0;
#endif
}
