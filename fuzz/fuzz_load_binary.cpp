// libFuzzer entry point: fuzz::CheckLoadBinary.
#include <cstdio>
#include <cstdlib>

#include "fuzz_checks.h"

// The abort turns a returned problem into a crash, which is how libFuzzer notices and keeps the
// input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string problem = fuzz::CheckLoadBinary(data, size);
  if (!problem.empty()) {
    std::fprintf(stderr, "%s\n", problem.c_str());
    std::abort();
  }
  return 0;
}
