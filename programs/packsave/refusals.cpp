/*
 * Turns a document that did not load, or that records another code page than the game's, into a
 * failed result worded for packsave. LoadDocument in main.cpp calls Refuse after a failed load and
 * ChooseCodePage after a good one. The library's pack policy makes the decision; here it is turned
 * into a message or into the slot's encoding.
 */
#include "refusals.h"

#include "left_as_it_was.h"
#include "tamarak/pack_policy.h"

namespace {

using tamarak::Result;
using tamarak::Status;

// The library's refusal with packsave's advice: RPG_RT.ini is the only
// setting it has, and the document's record can be removed.
Result AnotherCodePage(const Slot& slot, const std::string& recorded, const tamarak::CodePage& made_with) {
  const std::string made = std::to_string(made_with.Number());
  // RPG_RT.ini may name the default itself, as Encoding=0.
  const std::string number = std::to_string(slot.encoding.Number());
  // An empty Written() is tested first, so the default branch is reached only when the ini names
  // the default.
  std::string game = slot.encoding.Written().empty() ? number + " (RPG_RT.ini names none)"
                     : slot.encoding.IsDefault()     ? number + " (the default, from RPG_RT.ini)"
                                                     : slot.encoding.Written() + " (from RPG_RT.ini)";
  return Failed(Status::kUnsupportedCodePage,
                slot.input + " was made with code page " + made + ", but the game's code page is " + game + "; " +
                    LeftAsItWas(slot.output) + "If " + made + " is the game's, set Encoding=" + made +
                    " in the [Tamarak] section of RPG_RT.ini; to convert the text to " +
                    std::to_string(slot.encoding.Number()) + " deliberately, remove encoding=\"" + recorded +
                    "\" from the LSD element of " + slot.input + ".\n");
}

}  // namespace

Result Refuse(const Slot& slot, const Result& loaded) {
  if (loaded.status == Status::kMissing)
    return Failed(Status::kMissing,
                  "Couldn't find the document " + slot.input + "; unpacksave makes it from " + slot.output + ".\n");
  return tamarak::RefuseDocument(loaded, slot.output);
}

Result ChooseCodePage(Slot& slot, const std::string& recorded) {
  tamarak::PackCodePage facts{slot.input, slot.output, slot.encoding, slot.game_settings, false};
  tamarak::PackDecision decision = tamarak::ChoosePackCodePage(facts, recorded);
  // Checked before the result, so this refusal carries packsave's own advice rather than the
  // policy's message.
  if (decision.another_code_page) return AnotherCodePage(slot, recorded, decision.made_with);
  // Adopted only on success, so a refusal leaves the slot's encoding untouched; SaveBinary later
  // writes in it.
  if (decision.result) slot.encoding = decision.code_page;
  return decision.result;
}
