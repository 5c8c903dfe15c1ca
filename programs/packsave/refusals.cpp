#include "refusals.h"

#include <cstdlib>

namespace {

using tamarak::Result;
using tamarak::Status;

// The code page the library uses when RPG_RT.ini names none.
constexpr int kDefaultCodePage = 1252;

int CodePageNumber(const std::string& name) { return name.empty() ? kDefaultCodePage : std::atoi(name.c_str()); }

std::string Left(const Slot& slot) { return slot.output + " was left as it was.\n"; }

std::string WhatToFix(const Slot& slot, const Result& loaded) {
  switch (loaded.status) {
    case Status::kProblems: {
      const char* noun = loaded.problems == 1 ? " problem; " : " problems; ";
      return slot.input + " has " + std::to_string(loaded.problems) + noun + Left(slot);
    }
    case Status::kNotWellFormed:
      return slot.input + " is not well-formed XML; " + Left(slot);
    case Status::kNoRecord:
      return slot.input + " holds no Save element; " + Left(slot);
    default:
      return "";  // the message says it all; nothing was written
  }
}

}  // namespace

Result Refuse(const Slot& slot, const Result& loaded) {
  Result refused = loaded;
  refused.message += WhatToFix(slot, loaded);
  return refused;
}

Result CheckCodePage(const Slot& slot, const std::string& recorded) {
  Result result;
  if (recorded.empty() || CodePageNumber(recorded) == CodePageNumber(slot.encoding)) return result;
  std::string game = slot.encoding.empty() ? std::to_string(kDefaultCodePage) + " (RPG_RT.ini names none)"
                                           : slot.encoding + " (from RPG_RT.ini)";
  result.status = Status::kUnsupportedCodePage;
  result.message = slot.input + " was made with code page " + recorded + ", but the game's code page is " + game +
                   "; " + Left(slot) + "If " + recorded + " is the game's, set Encoding=" + recorded +
                   " in the [Tamarak] section of RPG_RT.ini; to convert the text to " +
                   std::to_string(CodePageNumber(slot.encoding)) + " deliberately, remove encoding=\"" + recorded +
                   "\" from the LSD element of " + slot.input + ".\n";
  return result;
}
