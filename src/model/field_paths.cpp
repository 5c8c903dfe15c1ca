// Field paths over the record model: parsing, looking up, listing, setting.
#include "tamarak/field_paths.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "model/field_values.h"
#include "text/text_encoding.h"

namespace tamarak {

namespace {

// One step of a path: a member's name, or an index in brackets.
struct Step {
  // Left empty in an index step, as index stays 0 in a name step; is_index tells which of them
  // counts.
  std::string name;
  bool is_index = false;
  int64_t index = 0;
};

// The line end is added here, so callers pass the message without one.
Result Refusal(const std::string& message) {
  Result result;
  result.status = Status::kProblems;
  result.message = message + "\n";
  return result;
}

// Plain ranges rather than isalnum, so the locale has no say in what a name may contain.
bool IsNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The steps of `path`, or false with `error` saying where it breaks the
// grammar.
bool ParsePath(const std::string& path, std::vector<Step>& steps, std::string& error) {
  size_t i = 0;
  // Starting with true refuses an empty path and one that begins with a bracket, so the first step
  // is a name.
  bool want_name = true;
  // want_name keeps the loop going past the end, so that a trailing dot is refused: in "level."
  // the name is missing at character 7.
  while (i < path.size() || want_name) {
    if (want_name) {
      size_t start = i;
      while (i < path.size() && IsNameChar(path[i])) ++i;
      if (i == start) {
        error = "path " + path + ": a field name is missing at character " + std::to_string(start + 1);
        return false;
      }
      steps.push_back({path.substr(start, i - start)});
      want_name = false;
    } else if (path[i] == '.') {
      ++i;
      want_name = true;
    } else if (path[i] == '[') {
      size_t close = path.find(']', i);
      // Without a closing bracket digits stays empty, which the test below refuses, so close + 1
      // is not reached with npos.
      std::string digits = close == std::string::npos ? "" : path.substr(i + 1, close - i - 1);
      Step step;
      step.is_index = true;
      // from_chars takes a minus sign but no plus or blanks, and reports a number too big for 64
      // bits in ec. Comparing the end pointer refuses "12x", of which it would read just the 12.
      auto parsed = std::from_chars(digits.data(), digits.data() + digits.size(), step.index);
      if (digits.empty() || parsed.ptr != digits.data() + digits.size() || parsed.ec != std::errc()) {
        error = "path " + path + ": a number is missing in the brackets at character " + std::to_string(i + 1);
        return false;
      }
      steps.push_back(step);
      i = close + 1;
    } else {
      error = "path " + path + ": unexpected '" + path.substr(i, 1) + "' at character " + std::to_string(i + 1) +
              " (fields are joined by '.', indexes are in [])";
      return false;
    }
  }
  return true;
}

// Parallel arrays in one record that the game keeps as one list keyed by
// the first: `inventory.item[12]` is the count of item 12.
struct KeyedView {
  // Matched as text against the name of the record type.
  const char* record;
  const char* name;
  // Entries at the same index of keys, values and others belong together, so one has to be added
  // to or removed from all three at once.
  const char* keys;
  const char* values;
  const char* others;  // a third parallel array, filled with 0 for a new key
  const char* size;    // the stored count
};
const KeyedView kKeyedViews[] = {
    {"SaveInventory", "item", "item_ids", "item_counts", "item_usage", "items_size"},
};

const KeyedView* FindKeyedView(const ValueType& record, const std::string& name) {
  for (const KeyedView& view : kKeyedViews)
    if (view.name == name && std::strcmp(view.record, record.name) == 0) return &view;
  return nullptr;
}

// What a path resolved to, with what setting it needs to know.
struct Resolved {
  // For an element, place.address is the array and place.index the position in it; otherwise the
  // address is that of the value itself.
  FieldPlace place;
  // The record that holds the value (for an array element, the array).
  const ValueType* record_type = nullptr;
  const void* record = nullptr;
  // Set by a name step, and null again after a list element until the next name.
  const MemberInfo* member = nullptr;
  // Set by the name of a keyed view; the index that follows it is then an id, not a position.
  const KeyedView* keyed = nullptr;
  int64_t key = 0;
};

// Levenshtein distance kept in a single row: until row[j] is overwritten it holds the value from
// the row above, and diagonal the one above and to the left. "maxhp" to "maxsp" gives 1.
size_t EditDistance(const std::string& a, const std::string& b) {
  std::vector<size_t> row(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
  for (size_t i = 1; i <= a.size(); ++i) {
    size_t diagonal = row[0];
    row[0] = i;
    for (size_t j = 1; j <= b.size(); ++j) {
      size_t above = row[j];
      row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

// Member paths under a record, two nested records deep, for suggestions.
void CollectNames(const ValueType& record, const std::string& prefix, int depth,
                  std::vector<std::pair<std::string, std::string>>& names) {
  for (const MemberInfo& member : record) {
    std::string path = prefix.empty() ? member.name : prefix + "." + member.name;
    names.emplace_back(member.name, path);
    // Lists are not entered, since a path into one needs an index.
    if (depth > 0 && member.type->kind == ValueKind::kRecord) CollectNames(*member.type, path, depth - 1, names);
  }
  // Keyed views are not in the member table, so they are added separately, with [ID] to show that
  // an index must follow.
  for (const KeyedView& view : kKeyedViews)
    if (std::strcmp(view.record, record.name) == 0)
      names.emplace_back(view.name, (prefix.empty() ? "" : prefix + ".") + view.name + "[ID]");
}

// "did you mean A, B or C?" for a name a record does not have, or "".
std::string Suggestions(const ValueType& record, const std::string& prefix, const std::string& wanted) {
  std::vector<std::pair<std::string, std::string>> names;
  // prefix goes into the suggested paths, while the distance is measured against the bare member
  // name.
  CollectNames(record, prefix, 2, names);
  std::vector<std::pair<size_t, std::string>> ranked;
  for (const auto& name : names) {
    size_t distance = EditDistance(wanted, name.first);
    // A name that contains the wanted one, or the other way round, is a
    // likely meaning too ("item" for "item_ids").
    bool long_enough = wanted.size() >= 3 && name.first.size() >= 3;
    // The minimum of three letters keeps a very short word from matching each name that happens to
    // contain it.
    if (long_enough && (name.first.find(wanted) != std::string::npos || wanted.find(name.first) != std::string::npos))
      distance = std::min(distance, size_t{1});
    // A short word of the name ("hp" for "current_hp").
    const std::string& full = name.first;
    // The size test keeps the start position from going below 0. For "hp" and "current_hp" it is
    // 10 - 2 - 1 = 7, where "_hp" begins.
    if (full.size() > wanted.size() && ((full.compare(0, wanted.size() + 1, wanted + "_") == 0) ||
                                        (full.compare(full.size() - wanted.size() - 1, std::string::npos,
                                                      "_" + wanted) == 0)))
      distance = std::min(distance, size_t{1});
    // Two edits are allowed up to 8 letters, a third of the length from there on: 9 letters allow
    // 3.
    if (distance <= std::max<size_t>(2, wanted.size() / 3)) ranked.emplace_back(distance, name.second);
  }
  // Stable, so names at the same distance keep the order in which CollectNames met them.
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  if (ranked.size() > 3) ranked.resize(3);
  if (ranked.empty()) return "";
  std::string text = "; did you mean ";
  for (size_t i = 0; i < ranked.size(); ++i) {
    // Three names give "A, B or C", two give "A or B".
    if (i > 0) text += i + 1 == ranked.size() ? " or " : ", ";
    text += ranked[i].second;
  }
  return text + "?";
}

std::string Join(const std::string& prefix, const std::string& name) {
  return prefix.empty() ? name : prefix + "." + name;
}

// Moves `at` one step down by a name. `next` matters for a keyed view alone, which is no value by
// itself and needs an id behind it.
Result ResolveName(Resolved& at, const Step& step, const Step* next) {
  const ValueType& type = *at.place.type;
  if (type.kind != ValueKind::kRecord)
    return Refusal("no field " + step.name + " in " + at.place.path + ", which is " +
                   (type.kind == ValueKind::kList ? "a list: give an element, as " + at.place.path + "[1]"
                                                  : "a single value"));
  // Looked up before the members, so a view would hide a member of the same name.
  if (const KeyedView* view = FindKeyedView(type, step.name)) {
    if (!next || !next->is_index)
      return Refusal(Join(at.place.path, step.name) + " needs an id, as " + Join(at.place.path, step.name) + "[1]");
    // place.type and place.address stay those of the record until ResolveKey replaces them.
    at.keyed = view;
    at.record_type = &type;
    at.record = at.place.address;
    at.place.path = Join(at.place.path, step.name);
    return {};
  }
  const MemberInfo* member = type.Member(step.name.c_str());
  if (!member)
    return Refusal("no field " + Join(at.place.path, step.name) + Suggestions(type, at.place.path, step.name));
  // The record is taken from place before the lines below move place on to the member.
  at.record_type = &type;
  at.record = at.place.address;
  at.member = member;
  at.place.type = member->type;
  at.place.address = member->In(at.place.address);
  at.place.path = Join(at.place.path, step.name);
  return {};
}

// The position of `key` in a keyed view's key array, or the array's size.
size_t FindKey(const ValueType& record, const void* address, const KeyedView& view, int64_t key) {
  const MemberInfo* keys = record.Member(view.keys);
  const void* array = keys->In(address);
  size_t count = keys->type->size(array);
  for (size_t i = 0; i < count; ++i)
    if (keys->type->get_at(array, i) == key) return i;
  return count;
}

Result ResolveKey(Resolved& at, int64_t key) {
  const ValueType& record = *at.record_type;
  const MemberInfo* values = record.Member(at.keyed->values);
  at.key = key;
  at.member = values;
  at.place.path += "[" + std::to_string(key) + "]";
  at.place.type = values->type->element;
  at.place.array = values->type;
  at.place.address = values->In(at.record);
  at.place.element = true;
  // An id without an entry is not refused: the index is then the length of the key array, by which
  // SetKeyed knows that it has to add one.
  at.place.index = FindKey(record, at.record, *at.keyed, key);
  at.place.absent = at.place.index >= values->type->size(at.place.address);
  return {};
}

// The ids need not be in order, so the whole list is looked through, and the range given may have
// gaps.
std::string IdRange(const ValueType& list, const void* address) {
  size_t count = list.size(address);
  if (count == 0) return "it is empty";
  int32_t low = list.id(list.at(address, 0)), high = low;
  for (size_t i = 1; i < count; ++i) {
    low = std::min(low, list.id(list.at(address, i)));
    high = std::max(high, list.id(list.at(address, i)));
  }
  return "its ids are " + std::to_string(low) + " to " + std::to_string(high);
}

Result ResolveIndex(Resolved& at, const Step& step) {
  // Right after the view's name, element is still false. Once an id was taken it is true, and a
  // second index is refused below as one into a single value.
  if (at.keyed && !at.place.element) return ResolveKey(at, step.index);
  const ValueType& type = *at.place.type;
  const std::string indexed = at.place.path + "[" + std::to_string(step.index) + "]";
  if (at.place.element || (type.kind != ValueKind::kArray && type.kind != ValueKind::kList))
    return Refusal("no " + indexed + ": " + at.place.path + " is a single value, not a list");
  size_t count = type.size(at.place.address);
  if (type.kind == ValueKind::kArray) {
    if (step.index < 1) return Refusal("no " + indexed + ": elements are counted from 1");
    at.place.element = true;
    // An index past the end is not refused. With 5 elements, [8] gives index 7 and absent is true:
    // reading it gives 0, and setting it makes the array longer.
    at.place.index = static_cast<size_t>(step.index - 1);
    at.place.absent = at.place.index >= count;
    at.place.type = type.element;
    at.place.array = &type;
    at.place.path = indexed;
    return {};
  }
  // count is no valid position, so it stands for "not found".
  size_t position = count;
  if (type.has_ids) {
    // Stops at the first match, so a repeated id means its first element.
    for (size_t i = 0; i < count && position == count; ++i)
      if (type.id(type.at(at.place.address, i)) == step.index) position = i;
    if (position == count)
      return Refusal("no " + indexed + ": " + at.place.path + " has no element with id " +
                     std::to_string(step.index) + " (" + IdRange(type, at.place.address) + ")");
  } else {
    if (step.index < 1 || static_cast<size_t>(step.index) > count)
      return Refusal("no " + indexed + ": " + at.place.path + " has " + std::to_string(count) + " element" +
                     (count == 1 ? "" : "s") + ", counted from 1");
    position = static_cast<size_t>(step.index - 1);
  }
  // These described the list just left; a name step that follows sets them anew for the element.
  at.record_type = nullptr;
  at.member = nullptr;
  at.place.type = type.element;
  // `type` is a reference to the list's type, so it still serves here although place.type has
  // moved on to the element's.
  at.place.address = type.at(at.place.address, position);
  at.place.path = indexed;
  return {};
}

Result Resolve(ValueRef root, const std::string& path, Resolved& at) {
  std::vector<Step> steps;
  std::string error;
  if (!ParsePath(path, steps, error)) return Refusal(error);
  at.place.type = root.type;
  at.place.address = root.address;
  for (size_t i = 0; i < steps.size(); ++i) {
    const Step* next = i + 1 < steps.size() ? &steps[i + 1] : nullptr;
    Result step = steps[i].is_index ? ResolveIndex(at, steps[i]) : ResolveName(at, steps[i], next);
    // After a refusal `at` holds the steps that worked so far, so a caller must not use it.
    if (!step) return step;
  }
  return {};
}

}  // namespace

Result FindField(ValueRef root, const std::string& path, FieldPlace& place) {
  Resolved at;
  Result result = Resolve(root, path, at);
  // Written on success alone, so a refused path leaves the caller's place as it was.
  if (result) place = at.place;
  return result;
}

std::string ValueText(const FieldPlace& place) {
  if (!place.element) return ValueText(ValueRef{place.type, place.address});
  // Beyond the end there is no element to ask for; such a place reads as 0.
  if (place.absent) return ElementText(*place.type, 0);
  return ElementText(*place.type, place.array->get_at(place.address, place.index));
}

std::string ValueText(ValueRef value) {
  const ValueType& type = *value.type;
  switch (type.kind) {
    case ValueKind::kInteger:
    case ValueKind::kFlag:
      return ElementText(type, type.get(value.address));
    case ValueKind::kReal:
      return RealText(*static_cast<const double*>(value.address));
    case ValueKind::kText:
      return *static_cast<const std::string*>(value.address);
    case ValueKind::kArray: {
      std::string text;
      size_t count = type.size(value.address);
      // An array of 1, 2 and 3 gives "1 2 3", an empty one an empty text.
      for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += ' ';
        text += ElementText(*type.element, type.get_at(value.address, i));
      }
      return text;
    }
    case ValueKind::kRecord:
    case ValueKind::kList:
      break;
  }
  return "";
}

namespace {

// Goes down through records and lists and adds an entry for each value it ends at. An array is one
// entry with all its elements; an empty list leaves none.
void List(ValueRef value, const std::string& path, std::vector<FieldEntry>& entries) {
  const ValueType& type = *value.type;
  if (type.kind == ValueKind::kRecord) {
    for (const MemberInfo& member : type) List({member.type, member.In(value.address)}, Join(path, member.name), entries);
  } else if (type.kind == ValueKind::kList) {
    size_t count = type.size(value.address);
    for (size_t i = 0; i < count; ++i) {
      const void* element = type.at(value.address, i);
      // The same key that ResolveIndex takes, so a path listed from the root can be looked up
      // again, provided the list does not repeat an id.
      int64_t key = type.has_ids ? type.id(element) : static_cast<int64_t>(i + 1);
      List({type.element, element}, path + "[" + std::to_string(key) + "]", entries);
    }
  } else {
    entries.push_back({path, value.type, ValueText(value)});
  }
}

}  // namespace

std::vector<FieldEntry> ListFields(ValueRef value, const std::string& prefix) {
  std::vector<FieldEntry> entries;
  List(value, prefix, entries);
  return entries;
}

namespace {

// Arrays are extended by a set at most this far, so that a mistyped index
// cannot make a file of gigabytes; the game's own arrays are far shorter.
constexpr int64_t kLongestArray = 100000;

// The number `text` gives for a value of `type`, or false with `error`.
bool ParseNumber(const ValueType& type, const std::string& text, int64_t& number, std::string& error) {
  if (type.kind == ValueKind::kFlag) {
    if (!ParseFlag(text, number)) {
      error = "a flag takes T or F (also on/off, true/false), not \"" + text + "\"";
      return false;
    }
    return true;
  }
  if (!ParseWhole(text, number)) {
    error = "this field takes a whole number from " + std::to_string(type.min) + " to " + std::to_string(type.max) +
            ", not \"" + text + "\"";
    return false;
  }
  // The number is parsed in 64 bits and the member may be narrower, so the range is tested here,
  // before the value is stored.
  if (number < type.min || number > type.max) {
    error = text + " is out of range: this field (" + type.name + ") takes " + std::to_string(type.min) + " to " +
            std::to_string(type.max);
    return false;
  }
  return true;
}

// Removes element `index` of the array `array` of type `type`.
void EraseElement(const ValueType& type, void* array, size_t index) {
  // Moves the later elements down by one and drops the last: erasing index 1 of 5, 7, 9 leaves 5,
  // 9. The index must lie inside the array, as count - 1 would wrap on an empty one.
  size_t count = type.size(array);
  for (size_t i = index; i + 1 < count; ++i) type.set_at(array, i, type.get_at(array, i + 1));
  type.resize(array, count - 1);
}

void AppendElement(const ValueType& type, void* array, int64_t number) {
  // The old length is the index of the new element, so it is taken before the resize.
  size_t count = type.size(array);
  type.resize(array, count + 1);
  type.set_at(array, count, number);
}

// Keeps a stored count member equal to its list's new length.
void SetCount(const ValueType& record, void* address, const char* size_name, size_t count) {
  // A record without an integer member of that name is left alone.
  const MemberInfo* size = size_name ? record.Member(size_name) : nullptr;
  if (size && size->type->kind == ValueKind::kInteger) size->type->set(size->In(address), static_cast<int64_t>(count));
}

// Sets an item's count by its id. An entry with count 0 is not kept: 0 removes it from the
// parallel arrays, while another number changes the entry or appends one. The stored count follows
// the length of the key array.
bool SetKeyed(const Resolved& at, void* record, int64_t number, std::string& error) {
  const ValueType& type = *at.record_type;
  const KeyedView& view = *at.keyed;
  const MemberInfo* keys = type.Member(view.keys);
  const MemberInfo* values = type.Member(view.values);
  const MemberInfo* others = type.Member(view.others);
  // ResolveKey takes any number as a key, so this is where one that the key array cannot store is
  // refused.
  if (at.key < keys->type->element->min || at.key > keys->type->element->max) {
    error = "there is no id " + std::to_string(at.key);
    return false;
  }
  void* key_array = keys->In(record);
  size_t count = keys->type->size(key_array);
  size_t position = at.place.index;
  if (position < count) {
    if (number == 0) {
      EraseElement(*keys->type, key_array, position);
      // A parallel array too short to reach this position has nothing to erase.
      for (const MemberInfo* parallel : {values, others})
        if (position < parallel->type->size(parallel->In(record)))
          EraseElement(*parallel->type, parallel->In(record), position);
      SetCount(type, record, view.size, count - 1);
    } else {
      values->type->set_at(values->In(record), position, number);
    }
    return true;
  }
  // An item that is not there already counts as 0, so this succeeds without a change.
  if (number == 0) return true;
  // The parallel arrays are as long as the keys in the game's files; a
  // shorter one is filled first so the new entries line up.
  for (const MemberInfo* parallel : {values, others})
    if (parallel->type->size(parallel->In(record)) < count) parallel->type->resize(parallel->In(record), count);
  // count stays the length before this append. With keys 3 and 7, setting item 12 puts its key,
  // its count and the third array's 0 at index 2, and the stored count becomes 3.
  AppendElement(*keys->type, key_array, at.key);
  // A longer array is cut back to count, so that the append lands at the index of the new key.
  values->type->resize(values->In(record), count);
  AppendElement(*values->type, values->In(record), number);
  others->type->resize(others->In(record), count);
  AppendElement(*others->type, others->In(record), 0);
  SetCount(type, record, view.size, count + 1);
  return true;
}

// The stored count of an array (its NAME_size member), or null.
const MemberInfo* CountOf(const Resolved& at) {
  // For an array named x this is x_size in the same record. at.member must be set, as it is for an
  // array element reached by name.
  const MemberInfo* size = at.record_type->Member((std::string(at.member->name) + "_size").c_str());
  return size && size->type->kind == ValueKind::kInteger ? size : nullptr;
}

// Makes room for element `index` of an array, and keeps the record's stored
// NAME_size equal to its length, as the game does.
bool Extend(const Resolved& at, void* record, void* array, std::string& error) {
  const ValueType& array_type = *at.place.array;
  // The index counts from 0, so 99999 is the last one accepted. Refusing before the resize leaves
  // the array and its count as they were.
  if (at.place.index >= static_cast<size_t>(kLongestArray)) {
    error = "an array is extended to at most " + std::to_string(kLongestArray) + " elements";
    return false;
  }
  array_type.resize(array, at.place.index + 1);
  if (const MemberInfo* size = CountOf(at)) size->type->set(size->In(record), static_cast<int64_t>(at.place.index + 1));
  return true;
}

// What a number's assignment changes, to be put back when the record would
// break a rule between its fields: the value, or an array's length and
// count.
struct Undo {
  // Used for a plain value or an element that was already there.
  int64_t value = 0;
  // Used with count for an absent element, whose array is cut back to this length.
  size_t length = 0;
  int64_t count = 0;
};

Undo Remember(const Resolved& at, const void* record) {
  Undo undo;
  const FieldPlace& place = at.place;
  // The three cases must match those of PutBack: a plain value, an element that exists, an array
  // about to be extended.
  if (!place.element) {
    undo.value = place.type->get(place.address);
  } else if (!place.absent) {
    undo.value = place.array->get_at(place.address, place.index);
  } else {
    undo.length = place.array->size(place.address);
    if (const MemberInfo* size = CountOf(at)) undo.count = size->type->get(size->In(record));
  }
  return undo;
}

void PutBack(const Resolved& at, void* record, const Undo& undo) {
  const FieldPlace& place = at.place;
  void* address = const_cast<void*>(place.address);
  if (!place.element) {
    place.type->set(address, undo.value);
  } else if (!place.absent) {
    place.array->set_at(address, place.index, undo.value);
  } else {
    // place is not updated by the assignment, so absent still tells that the array was extended.
    // Shrinking it removes the new element together with those filled in before it.
    place.array->resize(address, undo.length);
    if (const MemberInfo* size = CountOf(at)) size->type->set(size->In(record), undo.count);
  }
}

}  // namespace

namespace {

// A text, once the code page was found to hold it.
bool SetText(const FieldPlace& place, const std::string& text, const std::string& code_page, std::string& error) {
  size_t replaced = 0;
  // The converted text is dropped; the call is made for the number of characters it had to
  // replace. The field gets the text as given, and keeps its old one on a refusal.
  TextEncoding::Convert(text, "65001", code_page, &replaced);
  if (replaced > 0) {
    error = "the game's code page" + (code_page.empty() ? std::string() : " (" + code_page + ")") +
            " cannot hold " + std::to_string(replaced) + " of its characters";
    return false;
  }
  *static_cast<std::string*>(const_cast<void*>(place.address)) = text;
  return true;
}

bool SetReal(const FieldPlace& place, const std::string& text, std::string& error) {
  // Parsed into a local first, so a text that is no number leaves the field as it was.
  double real = 0;
  if (!ParseReal(text, real)) {
    error = "this field takes a number, as 1.5, not \"" + text + "\"";
    return false;
  }
  *static_cast<double*>(const_cast<void*>(place.address)) = real;
  return true;
}

// An integer or flag: a plain value, an array element (made room for
// first) or an item's count.
bool SetNumber(const Resolved& at, const std::string& text, std::string& error) {
  const FieldPlace& place = at.place;
  int64_t number = 0;
  if (!ParseNumber(*place.type, text, number, error)) return false;
  // The const can be cast away because SetField was given the root as a writable pointer and the
  // record was reached from it.
  void* record = const_cast<void*>(at.record);
  // The item lists keep their rules by themselves.
  if (at.keyed) return SetKeyed(at, record, number, error);
  const ValueType* holder = at.record_type;
  // A record that already disagreed before the change is not tested after it. Otherwise a set that
  // leaves the old disagreement in place would be refused, whichever field it is for. A type
  // without such a rule counts as agreed.
  const bool agreed = !holder || !holder->disagreement || holder->disagreement(record).empty();
  // Taken before anything is written, or PutBack would restore the new value.
  const Undo undo = Remember(at, record);
  void* address = const_cast<void*>(place.address);
  if (!place.element) {
    place.type->set(address, number);
  } else {
    // Extend refuses before it changes anything, so this way out needs no PutBack.
    if (place.absent && !Extend(at, record, address, error)) return false;
    place.array->set_at(address, place.index, number);
  }
  // A count that no longer matches its list, or a layer of another size
  // than the map's, would give a file the game misreads.
  const std::string broken = agreed && holder && holder->disagreement ? holder->disagreement(record) : "";
  if (broken.empty()) return true;
  PutBack(at, record, undo);
  error = "the file would no longer hold together: " + broken;
  return false;
}

}  // namespace

Result SetField(const ValueType& root_type, void* root, const std::string& path, const std::string& text,
                const std::string& code_page) {
  Resolved at;
  Result found = Resolve({&root_type, root}, path, at);
  if (!found) return found;
  const FieldPlace& place = at.place;
  const ValueKind kind = place.type->kind;
  // The setters' return values can be ignored, since each of them fills error when it fails, and
  // error decides the result.
  std::string error;
  // Records, lists and whole arrays are refused first, because SetNumber at the end treats
  // whatever is left as an integer or flag.
  if (!place.element && (kind == ValueKind::kRecord || kind == ValueKind::kList))
    error = place.path + " holds fields of its own; set one of them";
  else if (!place.element && kind == ValueKind::kArray)
    error = place.path + " is an array; set one element, as " + place.path + "[1]";
  else if (kind == ValueKind::kText)
    SetText(place, text, code_page, error);
  else if (kind == ValueKind::kReal)
    SetReal(place, text, error);
  else
    SetNumber(at, text, error);
  return error.empty() ? Result{} : Refusal(place.path + "=" + text + ": " + error);
}

}  // namespace tamarak
