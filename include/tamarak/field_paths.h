// Every value of a file has a path: the names of the members that lead to
// it from the root record, joined by dots, with an index in brackets after
// a list or an array:
//
//   inventory.gold                     a member of a nested record
//   system.switches[137]               an array's element, counted from 1
//                                      (the game numbers switches and
//                                      variables so: switch 0001 is [1])
//   actors[2].current_hp               a list of records with ids: by id
//   common_events[3].event_data.commands[1].commands[5].string
//                                      a list without ids: by position from 1
//   inventory.item[12]                 the count of item 12 in a save's
//                                      inventory, whether it is held or not
//
// On top of the record model (record_model.h): look a value up, list the
// values under a record, set one from text, and compare two records.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "tamarak/record_model.h"
#include "tamarak/result.h"

namespace tamarak {

// The value a path names.
struct FieldPlace {
  std::string path;  // the path in its regular spelling
  const ValueType* type = nullptr;  // of the value; of the element for an array element
  const void* address = nullptr;    // the value; for an array element, its array
  bool element = false;  // an array element: element `index` (from 0) of the array
  size_t index = 0;
  const ValueType* array = nullptr;  // for an array element, the array's type
  // An element past the array's end (or an item not held): it reads as the
  // element's default, and setting it makes room for it.
  bool absent = false;
};

// Looks `path` up under `root`. Fails (Status::kProblems) when the path
// names nothing, with the nearest valid paths in the message ("did you mean
// inventory.gold?").
Result FindField(ValueRef root, const std::string& path, FieldPlace& place);

// The value as text: integers in decimal, flags T or F, reals as the
// document writes them, text as it is (UTF-8); an array's elements
// separated by spaces; a record or list gives "".
std::string ValueText(const FieldPlace& place);
std::string ValueText(ValueRef value);

// One value under a record, for listings.
struct FieldEntry {
  std::string path;
  const ValueType* type = nullptr;  // a plain value's type or an array's
  std::string value;                // as ValueText gives it
};

// Every plain value and every array under `value`, in table order, with
// paths that start with `prefix` (empty for a root record).
std::vector<FieldEntry> ListFields(ValueRef value, const std::string& prefix = "");

// Sets the value `path` names from `text`, after checking it: an integer
// within its kind's range, a flag as T/F, on/off or true/false, a real
// number, text the code page `code_page` can hold ("" is the default code
// page, as in Options::encoding). On failure nothing was changed, and the
// message says why. An array element past the array's end extends the
// array (and its stored `NAME_size` member, where the record has one);
// `inventory.item[ID]` adds an item the inventory does not hold to its
// parallel lists and their `items_size`, and a count of 0 takes it out.
Result SetField(const ValueType& root_type, void* root, const std::string& path, const std::string& text,
                const std::string& code_page = "");
template <class Root>
Result SetField(Root& root, const std::string& path, const std::string& text, const std::string& code_page = "") {
  return SetField(RootType<Root>(), &root, path, text, code_page);
}

// One difference between two records of one type.
struct Difference {
  enum class Change {
    kValue,      // a plain value or an array element differs
    kAdded,      // a list or array element only the second record has
    kRemoved,    // a list or array element only the first record has
    kPositions,  // a map layer: `changed` positions differ, the first in `positions`
    kLayout,     // the same values stored in another layout
  };
  struct Position {
    size_t index = 0;  // from 0
    int32_t x = 0;
    int32_t y = 0;
    std::string before;
    std::string after;
  };
  Change change = Change::kValue;
  std::string path;
  // kValue, and an array element added or removed: the element's type (or
  // the plain value's); null for a list element.
  const ValueType* type = nullptr;
  // As ValueText gives it; a layout's summary for kLayout. An array element
  // added has only `after`, one removed only `before`.
  std::string before;
  std::string after;
  size_t changed = 0;
  std::vector<Position> positions;
};

struct CompareOptions {
  // Also report records whose files stored the same values differently.
  bool layout = false;
  // How many changed positions of a map layer are listed.
  size_t positions_listed = 5;
};

// The differences between `a` and `b`, which must be of one type, in table
// order. Arrays are compared up to the shorter one's length; an element
// only one of them has is added or removed, even where it holds the
// default the game would read past the other's end, since the files differ.
std::vector<Difference> Compare(ValueRef a, ValueRef b, const CompareOptions& options = {});

}  // namespace tamarak
