// The rules between fields that a record must keep to be written as the
// game engine reads it: a count equal to the length of its list, lists
// that go side by side, a map layer of width x height tiles. They are the
// TAMARAK_COUNT, TAMARAK_PARALLEL and TAMARAK_TILES rows of the tables
// (record_tables.h); a record read from a document that breaks one is a
// problem of the document, since packing it would give a file the game
// engine misreads.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

#include "xml/xml_reader.h"

namespace tamarak {

template <class S>
struct Agreement {
  enum Kind : uint8_t { kEnd, kCount, kParallel, kTiles };
  using Measure = int64_t (*)(const S& record);
  Kind kind;
  // The list first, then the count (kCount), the list it goes beside
  // (kParallel), or the width and the height (kTiles).
  const char* names[3];
  Measure measures[3];
};

// A field as a rule measures it: a number by its value, a list by its
// length.
template <class S, class T, T S::*M>
int64_t AgreementMeasure(const S& record) {
  if constexpr (std::is_arithmetic_v<T>) {
    return static_cast<int64_t>(record.*M);
  } else {
    return static_cast<int64_t>((record.*M).size());
  }
}

namespace agreements {

// "3 entries", "1 entry", "300 tiles".
inline std::string Entries(int64_t count, const char* unit = "entry") {
  std::string word = unit;
  if (count != 1) word = word.back() == 'y' ? word.substr(0, word.size() - 1) + "ies" : word + "s";
  return std::to_string(count) + " " + word;
}

// " on line 41", or what a field left out of the document stands for.
inline std::string Where(int line) {
  return line > 0 ? " on line " + std::to_string(line) : " (not in the document)";
}

inline std::string Number(int64_t value) { return std::to_string(value); }

}  // namespace agreements

// What is wrong when `record` breaks `rule`, naming the fields and the
// value that would agree; empty when it keeps it. `where` says where a
// field is, by its name (" on line 41" in a document, "" in a file).
template <class S, class Where>
std::string Disagreement(const Agreement<S>& rule, const S& record, const S& defaults, Where&& where) {
  using namespace agreements;
  const std::string list = rule.names[0];
  const std::string other = rule.names[1];
  const int64_t length = rule.measures[0](record);
  const int64_t value = rule.measures[1](record);
  switch (rule.kind) {
    case Agreement<S>::kCount:
      // A count at its default is one the file did not store: the game
      // engine counts the list itself.
      if (value == length || value == rule.measures[1](defaults)) return "";
      return other + " is " + Number(value) + ", but " + list + where(rule.names[0]) + " holds " + Entries(length) +
             "; " + other + " " + Number(length) + " would agree";
    case Agreement<S>::kParallel:
      if (value == length) return "";
      return list + where(rule.names[0]) + " holds " + Entries(length) + ", but " + other + where(rule.names[1]) +
             " holds " + Number(value) + "; they go side by side, so " + Entries(value) + " in " + list +
             " would agree";
    case Agreement<S>::kTiles: {
      // A layer left out is one the file does not store.
      const int64_t height = rule.measures[2](record);
      const int64_t tiles = value * height;
      if (length == 0 || length == tiles) return "";
      const std::string size = other + " " + Number(value) + where(rule.names[1]) + " x " + rule.names[2] + " " +
                               Number(height) + where(rule.names[2]);
      if (value < 0 || height < 0) return list + " holds " + Entries(length, "tile") + ", but " + size + " is no size";
      return list + where(rule.names[0]) + " holds " + Entries(length, "tile") + ", but " + size + " makes " +
             Entries(tiles, "tile") + "; " + Entries(tiles, "tile") + " would agree";
    }
    case Agreement<S>::kEnd:
      break;
  }
  return "";
}

// Reports each rule of `rules` (ended by kEnd) that `record`, read from a
// document, breaks. `line_of` gives the line of a field's element by its
// name, 0 when the document leaves it out; the problem goes to the line of
// the rule's first field the document holds, or to the current line (the
// record's end).
template <class S, class LineOf>
void CheckAgreements(XmlInput& reader, const S& record, const S& defaults, const Agreement<S>* rules,
                     LineOf&& line_of) {
  for (const Agreement<S>* rule = rules; rule->kind != Agreement<S>::kEnd; ++rule) {
    std::string why = Disagreement(*rule, record, defaults,
                                   [&](const char* field) { return agreements::Where(line_of(field)); });
    if (why.empty()) continue;
    // A count's problem is the count's; the others', the list's.
    const int first = rule->kind == Agreement<S>::kCount ? 1 : 0;
    int line = line_of(rule->names[first]);
    if (line == 0) line = line_of(rule->names[1 - first]);
    reader.ErrorAt(line > 0 ? line : reader.CurrentLine(), "%s", why.c_str());
  }
}

// The first rule of `rules` that `record`, read from a file, breaks; empty
// when it keeps them all.
template <class S>
std::string FirstDisagreement(const S& record, const S& defaults, const Agreement<S>* rules) {
  for (const Agreement<S>* rule = rules; rule->kind != Agreement<S>::kEnd; ++rule) {
    std::string why = Disagreement(*rule, record, defaults, [](const char*) { return std::string(); });
    if (!why.empty()) return why;
  }
  return "";
}

}  // namespace tamarak
