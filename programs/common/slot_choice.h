// Which save slot to convert: the first argument, or what the user types at
// the prompt.
#pragma once

// The slot, 1 to 15; 0 when there is none: the argument is out of range
// (said, and a key waited for) or standard input ended at the prompt (said
// on standard error).
int ChooseSlot(int argc, char** argv);
