// The documents packsave refuses to pack, and what it tells the user to fix.
#pragma once

#include "slot_converter.h"

// The result of a failed document load, its message ending with one line
// that says what to fix and that the old save was left as it was.
tamarak::Result Refuse(const Slot& slot, const tamarak::Result& loaded);

// A failure when the document records a code page (`recorded`, "" for
// none) other than the game's: its text would be written in a code page
// the game does not read. Success otherwise, also when the game's code
// page cannot be converted, which the write then refuses.
tamarak::Result CheckCodePage(const Slot& slot, const std::string& recorded);
