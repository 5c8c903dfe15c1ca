#include "refusals.h"

#include "text/text_encoding.h"

namespace {

using tamarak::Result;
using tamarak::Status;

// The number of a code page name ("" and "0": the default code page, 1252
// or the system's ANSI code page on Windows); -1 for a name that is none.
int CodePageNumber(const std::string& name) {
  int number = 0;
  return tamarak::TextEncoding::ReadName(name, number) ? number : -1;
}

std::string Left(const Slot& slot) { return slot.output + " was left as it was.\n"; }

// The documents that were read but must not be packed; the library's one
// line about them ("Save01.xml has 1 problem.") is the line of what to fix.
// A document of another kind is one too: only its root element was read.
bool IsRefusedDocument(Status status) {
  return status == Status::kProblems || status == Status::kNotWellFormed || status == Status::kNoRecord ||
         status == Status::kWrongKind;
}

Result NotACodePage(const Slot& slot, const std::string& recorded) {
  return Failed(Status::kUnsupportedCodePage,
                slot.input + " records encoding=\"" + recorded + "\", which is no code page number; " + Left(slot) +
                    "Correct it to the game's code page (such as 932 or 1252), or remove it to use the game's.\n");
}

Result AnotherCodePage(const Slot& slot, const std::string& recorded, int number) {
  const std::string made = std::to_string(number);
  std::string game = slot.encoding.empty() ? std::to_string(CodePageNumber("")) + " (RPG_RT.ini names none)"
                                           : slot.encoding + " (from RPG_RT.ini)";
  return Failed(Status::kUnsupportedCodePage,
                slot.input + " was made with code page " + made + ", but the game's code page is " + game + "; " +
                    Left(slot) + "If " + made + " is the game's, set Encoding=" + made +
                    " in the [Tamarak] section of RPG_RT.ini; to convert the text to " +
                    std::to_string(CodePageNumber(slot.encoding)) + " deliberately, remove encoding=\"" + recorded +
                    "\" from the LSD element of " + slot.input + ".\n");
}

}  // namespace

Result Refuse(const Slot& slot, const Result& loaded) {
  Result refused = loaded;
  std::string& message = refused.message;
  if (loaded.status == Status::kMissing) {
    message = "Couldn't find the document " + slot.input + "; unpacksave makes it from " + slot.output + ".\n";
    return refused;
  }
  if (!IsRefusedDocument(loaded.status)) return refused;  // unreadable: the message says it all
  while (!message.empty() && (message.back() == '\n' || message.back() == '.')) message.pop_back();
  message += "; " + Left(slot);
  return refused;
}

Result ChooseCodePage(Slot& slot, const std::string& recorded) {
  if (recorded.empty()) return Result{};
  int number = CodePageNumber(recorded);
  if (number < 0) return NotACodePage(slot, recorded);
  if (!slot.game_settings) {
    slot.encoding = recorded;
    return Result{};
  }
  // A game's code page that cannot be converted is refused when the save
  // is written, as for a document that records none: "set Encoding=932"
  // would not be the first thing to fix.
  if (!tamarak::TextEncoding::IsSupported(slot.encoding) || number == CodePageNumber(slot.encoding)) return Result{};
  return AnotherCodePage(slot, recorded, number);
}
