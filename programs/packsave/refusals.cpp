#include "refusals.h"

#include <cstdlib>

#include "tamarak/text_encoding.h"

namespace {

using tamarak::Result;
using tamarak::Status;

// The code page the library uses when RPG_RT.ini names none: 1252, or the
// system's ANSI code page on Windows.
int DefaultCodePage() { return tamarak::TextEncoding::DefaultCodePage(); }

int CodePageNumber(const std::string& name) { return name.empty() ? DefaultCodePage() : std::atoi(name.c_str()); }

std::string Left(const Slot& slot) { return slot.output + " was left as it was.\n"; }

// The documents that were read but must not be packed; the library's one
// line about them ("Save01.xml has 1 problem.") is the line of what to fix.
// A document of another kind is one too: only its root element was read.
bool IsRefusedDocument(Status status) {
  return status == Status::kProblems || status == Status::kNotWellFormed || status == Status::kNoRecord ||
         status == Status::kWrongKind;
}

}  // namespace

Result Refuse(const Slot& slot, const Result& loaded) {
  Result refused = loaded;
  std::string& message = refused.message;
  if (!IsRefusedDocument(loaded.status)) return refused;  // missing, unreadable: the message says it all
  while (!message.empty() && (message.back() == '\n' || message.back() == '.')) message.pop_back();
  message += "; " + Left(slot);
  return refused;
}

Result CheckCodePage(const Slot& slot, const std::string& recorded) {
  if (recorded.empty() || CodePageNumber(recorded) == CodePageNumber(slot.encoding)) return Result{};
  // A game's code page that cannot be converted is refused when the save
  // is written, as for a document that records none: "set Encoding=932"
  // would not be the first thing to fix.
  if (!slot.encoding.empty() && !tamarak::TextEncoding::IsSupported(slot.encoding)) return Result{};
  std::string game = slot.encoding.empty() ? std::to_string(DefaultCodePage()) + " (RPG_RT.ini names none)"
                                           : slot.encoding + " (from RPG_RT.ini)";
  return Failed(Status::kUnsupportedCodePage,
                slot.input + " was made with code page " + recorded + ", but the game's code page is " + game +
                    "; " + Left(slot) + "If " + recorded + " is the game's, set Encoding=" + recorded +
                    " in the [Tamarak] section of RPG_RT.ini; to convert the text to " +
                    std::to_string(CodePageNumber(slot.encoding)) + " deliberately, remove encoding=\"" + recorded +
                    "\" from the LSD element of " + slot.input + ".\n");
}
