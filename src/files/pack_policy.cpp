// The one rule for packing a document: which ones are refused, and which
// code page the binary file is written in.
#include "tamarak/pack_policy.h"

namespace tamarak {

namespace {

std::string Left(const std::string& binary) { return binary + " was left as it was.\n"; }

Result Refusal(const std::string& message) {
  Result result;
  result.status = Status::kUnsupportedCodePage;
  result.message = message;
  return result;
}

PackDecision Pack(const CodePage& code_page) {
  PackDecision decision;
  decision.code_page = code_page;
  return decision;
}

PackDecision NotACodePage(const PackCodePage& facts, const std::string& recorded) {
  PackDecision decision;
  decision.result = Refusal(facts.document + " records encoding=\"" + recorded + "\", which is no code page number; " +
                            Left(facts.binary) +
                            "Correct it to the game's code page (such as 932 or 1252), or remove it to use the "
                            "game's.\n");
  return decision;
}

PackDecision AnotherCodePage(const PackCodePage& facts, const CodePage& made_with) {
  const std::string made = std::to_string(made_with.Number());
  PackDecision decision;
  // NotACodePage gives the same status, so this flag and made_with are what tell a caller the two
  // refusals apart.
  decision.another_code_page = true;
  decision.made_with = made_with;
  decision.result = Refusal(facts.document + " was made with code page " + made + ", but the game's code page is " +
                            std::to_string(facts.game.Number()) + "; " + Left(facts.binary) + "If " + made +
                            " is the game's, set Encoding=" + made + " in the [Tamarak] section of RPG_RT.ini.\n");
  return decision;
}

}  // namespace

// True for just the four statuses below; the others, failures such as kMissing and kUnreadable
// included, give false, as would a status added later without a case here.
bool IsRefusedDocument(const Result& loaded) {
  switch (loaded.status) {
    case Status::kProblems:
    case Status::kNotWellFormed:
    case Status::kNoRecord:
    case Status::kWrongKind:
      return true;
    default:
      return false;
  }
}

// Only the message changes: the status is kept, and a result that IsRefusedDocument does not count
// as refused comes back untouched.
Result RefuseDocument(Result loaded, const std::string& binary) {
  if (!IsRefusedDocument(loaded)) return loaded;
  // Without its closing stops and line ends the message joins the next clause: "Bad tag.\n"
  // becomes "Bad tag; Map0001.lmu was left as it was.\n".
  std::string& message = loaded.message;
  while (!message.empty() && (message.back() == '\n' || message.back() == '.')) message.pop_back();
  message += "; " + Left(binary);
  return loaded;
}

PackDecision ChoosePackCodePage(const PackCodePage& facts, const std::string& recorded) {
  // When chosen is set, the record is not even parsed, so a malformed one does not refuse the
  // document.
  if (facts.chosen || recorded.empty()) return Pack(facts.game);
  const CodePage made_with(recorded);
  if (!made_with.IsNumber()) return NotACodePage(facts, recorded);
  // With no game settings to contradict it, the document's own number decides: "1252" packs as
  // 1252 even if game holds 932, a pair that is refused once game_settings is set.
  if (!facts.game_settings) return Pack(made_with);
  // A game's code page that cannot be converted is what to fix first; the
  // write refuses it as for a document that records none.
  if (!facts.game.IsSupported() || made_with.Number() == facts.game.Number()) return Pack(facts.game);
  return AnotherCodePage(facts, made_with);
}

}  // namespace tamarak
