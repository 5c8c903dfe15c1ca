#include "slot_choice.h"

#include <cstdio>
#include <cstdlib>

#include "console.h"

namespace {

constexpr int kFirstSlot = 1;
constexpr int kLastSlot = 15;

bool InRange(int slot) { return slot >= kFirstSlot && slot <= kLastSlot; }

// Asks until a slot is entered; 0 when standard input ends first. A line
// that holds no slot is discarded whole and the prompt comes again.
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
    if (scanned == 1 && InRange(slot)) return slot;
    if (scanned == EOF || c == EOF) return 0;
  }
}

}  // namespace

int ChooseSlot(int argc, char** argv) {
  if (argc > 1) {
    int slot = std::atoi(argv[1]);
    if (InRange(slot)) return slot;
    std::printf("Invalid Savegame ID: %d (must be in range 1-15)", slot);
    WaitForKey();
    return 0;
  }
  int slot = PromptForSlot();
  if (slot == 0) Warn("\nNo savegame ID was entered; nothing was converted.");
  return slot;
}
