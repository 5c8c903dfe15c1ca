// Writes a generated save: make_save FILE EVENTS COMMANDS SWITCHES VARIABLES PICTURES ACTORS
#include <cstdio>
#include <cstdlib>

#include "save_generator.h"
#include "tamarak/files.h"

// Hands the six counts to MakeSave and writes the result. Returns 2 for a wrong number of
// arguments and 1 when the write fails.
int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: make_save FILE EVENTS COMMANDS SWITCHES VARIABLES PICTURES ACTORS\n");
    return 2;
  }
  // Filled by position: the argument order must follow the member order of SaveShape.
  bench::SaveShape shape{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                         std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
  tamarak::Save save = bench::MakeSave(shape);
  tamarak::Options options;
  options.encoding = "1252";
  tamarak::Result result = tamarak::SaveBinary(argv[1], save, options);
  if (!result) std::fprintf(stderr, "%s", result.message.c_str());
  return result ? 0 : 1;
}
