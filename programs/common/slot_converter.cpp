#include "slot_converter.h"

#include <cstdio>
#include <cstdlib>

#include "console.h"

namespace {

// Asks until a slot from 1 to 15 is entered; 0 when standard input ends.
int PromptForSlot() {
  for (;;) {
    std::printf("Input Savegame ID (1-15): ");
    std::fflush(stdout);
    int slot = 0;
    int scanned = std::scanf("%d", &slot);
    int c = 0;
    if (scanned != EOF)
      while ((c = std::getchar()) != '\n' && c != EOF) {
      }
    if (scanned == 1 && slot >= 1 && slot <= 15) return slot;
    if (scanned == EOF || c == EOF) return 0;
  }
}

std::string FileName(const char* format, int slot) {
  char name[32];
  std::snprintf(name, sizeof name, format, slot);
  return name;
}

// The container's own account of a failure, for the user who wants to
// know why; standard output keeps only the program's messages.
void ShowReason() {
  if (!tamarak::ErrorMessage.empty()) std::fprintf(stderr, "%s", tamarak::ErrorMessage.c_str());
}

}  // namespace

int RunSlotConverter(int argc, char** argv, const SlotConverter& converter) {
  std::printf("Tamarak Project\n");
  std::printf("%s", converter.banner);

  int slot;
  if (argc > 1) {
    slot = std::atoi(argv[1]);
    if (slot < 1 || slot > 15) {
      std::printf("Invalid Savegame ID: %d (must be in range 1-15)", slot);
      WaitForKey();
      return 0;
    }
  } else {
    slot = PromptForSlot();
    if (slot == 0) return 0;
  }

  std::string input = FileName(converter.input_format, slot);
  std::unique_ptr<tamarak::Save> save = converter.load(input);
  if (!save) {
    std::printf("Loading Save %s failed!\n", input.c_str());
    ShowReason();
    WaitForKey();
    return 0;
  }

  std::string output = FileName(converter.output_format, slot);
  if (!converter.save(output, *save)) {
    std::printf("Saving Save %s failed!\n", output.c_str());
    ShowReason();
    WaitForKey();
    return 0;
  }
  std::printf("Wrote Save to %s, enjoy!\n", output.c_str());
  return 0;
}
