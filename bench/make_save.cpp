// Writes a generated save: make_save FILE EVENTS COMMANDS SWITCHES VARIABLES PICTURES ACTORS
#include <cstdio>
#include <cstdlib>

#include "save_generator.h"
#include "tamarak/lsd_file.h"

int main(int argc, char** argv) {
  if (argc != 8) {
    std::fprintf(stderr, "usage: make_save FILE EVENTS COMMANDS SWITCHES VARIABLES PICTURES ACTORS\n");
    return 2;
  }
  bench::SaveShape shape{std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]),
                         std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7])};
  tamarak::Save save = bench::MakeSave(shape);
  tamarak::LcfOutputStream out(argv[1], "1252");
  if (!out.IsOk()) return 1;
  try {
    tamarak::LsdFile::WriteBinary(save, out, false);
    out.Close();
  } catch (const tamarak::LcfError& error) {
    std::fprintf(stderr, "%s\n", error.what());
    return 1;
  }
  return 0;
}
