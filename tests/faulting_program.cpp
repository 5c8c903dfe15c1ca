// Sets up its console as the converters do, then faults in a worker
// thread, as a damaged heap made the batch do: the tests see how such a
// fault ends the program.
#include <cstdio>
#include <thread>

#include "console.h"

int main(int argc, char** argv) {
  PrepareConsole(argc, argv);
  std::puts("started");
  std::fflush(stdout);
  std::thread worker([] {
    volatile int* volatile nowhere = nullptr;
    *nowhere = 1;
  });
  worker.join();
  std::puts("finished");
  return 0;
}
