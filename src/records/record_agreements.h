// The rules between fields that a record must keep to be written as the
// game engine reads it: a count equal to the length of its list, lists
// that go side by side, a map layer of width x height tiles. They are the
// TAMARAK_COUNT, TAMARAK_PARALLEL and TAMARAK_TILES rows of the tables
// (record_tables.h); a record read from a document that breaks one is a
// problem of the document, since packing it would give a file the game
// engine misreads.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <type_traits>

namespace tamarak {

// One rule of a record type's table, over the record's address.
struct RecordRule {
  enum Kind : uint8_t { kEnd, kCount, kParallel, kTiles };
  using Measure = int64_t (*)(const void* record);
  Kind kind;
  // The list first, then the count (kCount), the list it goes beside
  // (kParallel), or the width and the height (kTiles).
  const char* names[3];
  Measure measures[3];
};

// The rules of record type S, whatever S.
template <class S>
using Agreement = RecordRule;

// A field as a rule measures it: a number by its value, a list by its
// length.
template <class S, class T, T S::*M>
int64_t AgreementMeasure(const void* record) {
  const T& value = static_cast<const S*>(record)->*M;
  if constexpr (std::is_arithmetic_v<T>) {
    return static_cast<int64_t>(value);
  } else {
    return static_cast<int64_t>(value.size());
  }
}

namespace agreements {

// "3 entries", "1 entry", "300 tiles".
std::string Entries(int64_t count, const char* unit = "entry");
// " on line 41", or what a field left out of the document stands for.
std::string Where(int line);

}  // namespace agreements

// What is wrong when `record` breaks `rule`, naming the fields and the
// value that would agree; empty when it keeps it. `where` says where a
// field is, by its name (" on line 41" in a document, "" in a file).
std::string Disagreement(const RecordRule& rule, const void* record, const void* defaults,
                         const std::function<std::string(const char*)>& where);

// The first rule of `rules` (ended by kEnd) that `record`, read from a
// file, breaks; empty when it keeps them all.
std::string FirstDisagreement(const void* record, const void* defaults, const RecordRule* rules);

}  // namespace tamarak
