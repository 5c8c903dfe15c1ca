// tamarak translate: a game's texts out to a PO template, and the
// translations of a PO file back into the game's files.
#pragma once

#include <string>
#include <vector>

// `arguments` begin with "translate". Returns the exit status.
int RunTranslate(const std::vector<std::string>& arguments);
