// Gives the party of a save 9999 gold: consumer SAVE CODE_PAGE
#include <tamarak/files.h>
#include <tamarak/rpg_save.h>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: consumer SAVE CODE_PAGE\n");
    return 2;
  }
  tamarak::Options options;
  options.encoding = argv[2];  // the game's code page: "1252", "932", ...

  tamarak::Save save;
  tamarak::Result result = tamarak::LoadBinary(argv[1], save, options);
  if (result) {
    save.inventory.gold = 9999;
    result = tamarak::SaveBinary(argv[1], save, options);  // the old file stays if this fails
  }
  tamarak::Save check;
  if (result) result = tamarak::LoadBinary(argv[1], check, options);
  if (!result) {
    std::fprintf(stderr, "%s", result.message.c_str());  // says what failed, and where
    return 1;
  }
  std::printf("%s: the party has %d gold\n", argv[1], check.inventory.gold);
  return check.inventory.gold == 9999 ? 0 : 1;
}
