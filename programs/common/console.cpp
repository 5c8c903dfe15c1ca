#include "console.h"

#include <cstdio>

void WaitForKey() {
  std::fflush(stdout);
  std::getchar();
}

void ReportFailure(const char* first_line, const std::string& name, const std::string& reason) {
  std::printf(first_line, name.c_str());
  // Standard output first, so that the first line comes before the reason
  // when both go to the same console.
  std::fflush(stdout);
  std::fputs(reason.c_str(), stderr);
  WaitForKey();
}

void Warn(const std::string& text) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", text.c_str());
}
