/*
 * Compares what a rule measures on one record and, only when the numbers clash, builds a sentence
 * naming the fields and a value that would fit. A silent check runs first and the wording switch
 * repeats its conditions, so a change to one must be made in the other. The walk over a rule table
 * stops at the first broken rule, and an empty string means agreement throughout.
 */
#include "records/record_agreements.h"

namespace tamarak {
namespace agreements {

std::string Entries(int64_t count, const char* unit) {
  std::string word = unit;
  // Zero is plural too: 0 gives "0 entries", 1 gives "1 entry".
  if (count != 1) word = word.back() == 'y' ? word.substr(0, word.size() - 1) + "ies" : word + "s";
  return std::to_string(count) + " " + word;
}

std::string Where(int line) { return line > 0 ? " on line " + std::to_string(line) : " (not in the document)"; }

namespace {
std::string Number(int64_t value) { return std::to_string(value); }
}  // namespace

}  // namespace agreements

namespace {
// What Disagreement checks, without its words.
bool Agrees(const RecordRule& rule, const void* record, const void* defaults) {
  // Both measures are called before the kind is looked at, so a rule passed here needs both set;
  // the third is called only for tiles.
  const int64_t length = rule.measures[0](record);
  const int64_t value = rule.measures[1](record);
  switch (rule.kind) {
    case RecordRule::kCount:
      // With a default of 0 and a list of 3, counts 0 and 3 agree and 2 does not.
      return value == length || value == rule.measures[1](defaults);
    case RecordRule::kParallel:
      return value == length;
    case RecordRule::kTiles:
      return length == 0 || length == value * rule.measures[2](record);
    case RecordRule::kEnd:
      break;
  }
  return true;
}
}  // namespace

std::string Disagreement(const RecordRule& rule, const void* record, const void* defaults,
                         const std::function<std::string(const char*)>& where) {
  using namespace agreements;
  // Every record read is asked: the words are found only for a record that
  // disagrees.
  if (Agrees(rule, record, defaults)) return "";
  const std::string list = rule.names[0];
  const std::string other = rule.names[1];
  const int64_t length = rule.measures[0](record);
  const int64_t value = rule.measures[1](record);
  switch (rule.kind) {
    case RecordRule::kCount:
      // A count at its default is one the file did not store: the game
      // engine counts the list itself.
      if (value == length || value == rule.measures[1](defaults)) return "";
      return other + " is " + Number(value) + ", but " + list + where(rule.names[0]) + " holds " + Entries(length) +
             "; " + other + " " + Number(length) + " would agree";
    case RecordRule::kParallel:
      if (value == length) return "";
      // The second list is taken as the measure: 3 entries beside 5 gives the advice "5 entries".
      return list + where(rule.names[0]) + " holds " + Entries(length) + ", but " + other + where(rule.names[1]) +
             " holds " + Number(value) + "; they go side by side, so " + Entries(value) + " in " + list +
             " would agree";
    case RecordRule::kTiles: {
      // A layer left out is one the file does not store.
      const int64_t height = rule.measures[2](record);
      // Width 20 and height 15 make 300, so a layer of 299 is reported and an empty one is not.
      const int64_t tiles = value * height;
      if (length == 0 || length == tiles) return "";
      const std::string size = other + " " + Number(value) + where(rule.names[1]) + " x " + rule.names[2] + " " +
                               Number(height) + where(rule.names[2]);
      // A negative side gives no tile count to suggest, so the message stops here.
      if (value < 0 || height < 0) return list + " holds " + Entries(length, "tile") + ", but " + size + " is no size";
      return list + where(rule.names[0]) + " holds " + Entries(length, "tile") + ", but " + size + " makes " +
             Entries(tiles, "tile") + "; " + Entries(tiles, "tile") + " would agree";
    }
    case RecordRule::kEnd:
      break;
  }
  return "";
}

std::string FirstDisagreement(const void* record, const void* defaults, const RecordRule* rules) {
  // The table carries no length: without its kEnd row this would run past the end.
  for (const RecordRule* rule = rules; rule->kind != RecordRule::kEnd; ++rule) {
    if (Agrees(*rule, record, defaults)) continue;
    const std::function<std::string(const char*)> nowhere = [](const char*) { return std::string(); };
    std::string why = Disagreement(*rule, record, defaults, nowhere);
    if (!why.empty()) return why;
  }
  return "";
}

}  // namespace tamarak
