// A save that changed after its document was made: packing the document
// would undo whatever the game saved since.
#pragma once

#include "slot_converter.h"

// One warning line on standard error when the save about to be replaced is
// newer than the document replacing it; nothing when no regular file is
// there to replace.
void WarnWhenSaveIsNewer(const Slot& slot);
