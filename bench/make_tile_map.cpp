// Writes a map of large tile layers and no events: make_tile_map FILE SIDE
#include <cstdio>
#include <cstdlib>

#include "save_generator.h"
#include "tamarak/files.h"

int main(int argc, char** argv) {
  if (argc != 3 || std::atoi(argv[2]) <= 0) {
    std::fprintf(stderr, "usage: make_tile_map FILE SIDE\n");
    return 2;
  }
  tamarak::Options options;
  options.encoding = "1252";
  tamarak::Result result = tamarak::SaveBinary(argv[1], bench::MakeTileMap(std::atoi(argv[2])), options);
  if (!result) std::fprintf(stderr, "%s", result.message.c_str());
  return result ? 0 : 1;
}
