// The documents packsave refuses to pack, and what it tells the user to fix.
#pragma once

#include "slot_converter.h"

// The result of a failed document load, its message ending with one line
// that says what to fix and that the old save was left as it was; a
// missing document is named as one, with the program that makes it.
tamarak::Result Refuse(const Slot& slot, const tamarak::Result& loaded);

// Settles the code page the save is written in, from the one the document
// records (`recorded`, "" for none): where the folder has no RPG_RT.ini,
// that one becomes the slot's; elsewhere a document made for another code
// page than the game's fails, since its text would be written in a code
// page the game does not read. Success also when the game's code page
// cannot be converted, which the write then refuses.
tamarak::Result ChooseCodePage(Slot& slot, const std::string& recorded);
