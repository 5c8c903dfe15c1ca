// Which save slot to convert: the first argument, or what the user types at
// the prompt.
#pragma once

struct SlotChoice {
  // The slot, 1 to 15; 0 when there is none: the argument is no slot (said,
  // and a key waited for), standard input ended at the prompt (said on
  // standard error), or the usage was asked for.
  int slot = 0;
  bool usage_shown = false;  // --help, -h or /?: `usage` was printed
};

// Reads the slot from the arguments or the prompt; further arguments are
// named in a warning that says they are ignored.
SlotChoice ChooseSlot(int argc, char** argv, const char* usage);
