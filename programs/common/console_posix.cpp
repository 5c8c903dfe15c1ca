// POSIX terminals already speak UTF-8 and LF, and a program started there
// gets its arguments as the bytes typed.
#include <cstdio>

#include "console.h"

void PrepareConsole(int&, char**&) {}

void WaitForKey() {
  std::fflush(stdout);
  std::getchar();
}
