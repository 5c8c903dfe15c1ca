// A format-neutral view of the records of every file kind: each record
// type, each list and each value kind is described by a ValueType, so that
// a walker (a listing, a comparison, an editor by path) visits any record
// through its type and its address, with no code per field and no knowledge
// of the binary or document forms.
//
// A record's members are those of its table, in table order, without the
// computed size rows; the hand-written kinds (event and move commands, flag
// sets, Rect, Parameters, Equipment and the map tree) have member tables of
// their own. Values are reached by address:
//   kInteger, kFlag  through ValueType::get and ValueType::set, range checked
//                    by the caller against min and max;
//   kReal            a double at that address;
//   kText            a std::string at that address (UTF-8);
//   kArray           elements read and written as integers through get_at
//                    and set_at, resized through resize;
//   kList            elements reached by address through at; with has_ids
//                    each element carries an id (its list index counts
//                    nothing, the id names it);
//   kRecord          members through `members`.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tamarak {

struct RecordLayout;

enum class ValueKind { kInteger, kFlag, kReal, kText, kArray, kRecord, kList };

struct ValueType;

// One member of a record type.
struct MemberInfo {
  const char* name;
  const ValueType* type;
  // The member's address within the record at `record`; `context` is the
  // member's own.
  const void* (*locate)(const void* record, const void* context);
  const void* context;

  const void* In(const void* record) const { return locate(record, context); }
  void* In(void* record) const { return const_cast<void*>(locate(record, context)); }
};

struct ValueType {
  ValueKind kind;
  // The table's spelling: "int32", "uint8", "bool", "double", "string",
  // "vector<int16>", or the record type's name ("SaveInventory").
  const char* name;
  // kInteger and kFlag: the range a value must keep (a flag is 0 or 1).
  int64_t min = 0;
  int64_t max = 0;
  int64_t (*get)(const void* value) = nullptr;
  void (*set)(void* value, int64_t number) = nullptr;

  // kArray and kList: the element type, the count and a new count (new
  // elements take the element type's default).
  const ValueType* element = nullptr;
  size_t (*size)(const void* list) = nullptr;
  void (*resize)(void* list, size_t count) = nullptr;
  // kArray: element `index` as an integer.
  int64_t (*get_at)(const void* list, size_t index) = nullptr;
  void (*set_at)(void* list, size_t index, int64_t number) = nullptr;
  // kList: the address of element `index`.
  const void* (*at)(const void* list, size_t index) = nullptr;
  // kList whose element records carry ids.
  bool has_ids = false;
  int32_t (*id)(const void* element) = nullptr;
  void (*set_id)(void* element, int32_t id) = nullptr;

  // kRecord: the members in table order.
  const MemberInfo* members = nullptr;
  size_t member_count = 0;
  // kRecord of a table: how the record's file stored it (record_layout.h),
  // null when in the canonical form.
  const RecordLayout* (*layout)(const void* record) = nullptr;
  // kRecord of a table: the first rule between its fields (a count and
  // its list, lists side by side, a layer of width x height tiles) that the
  // record, or one it holds, breaks; "" when it keeps them all.
  std::string (*disagreement)(const void* record) = nullptr;

  const MemberInfo* begin() const { return members; }
  const MemberInfo* end() const { return members + member_count; }
  // The member called `member_name`, or null.
  const MemberInfo* Member(const char* member_name) const;
};

// A value somewhere in a record: its type and its address.
struct ValueRef {
  const ValueType* type = nullptr;
  const void* address = nullptr;
};

// The type of the root record of each file kind (Save, Database, Map,
// TreeMap); defined in the library for those four.
template <class Root>
const ValueType& RootType();

template <class Root>
ValueRef ModelOf(const Root& root) {
  return {&RootType<Root>(), &root};
}

struct Save;
struct Database;
struct Map;
struct TreeMap;
template <>
const ValueType& RootType<Save>();
template <>
const ValueType& RootType<Database>();
template <>
const ValueType& RootType<Map>();
template <>
const ValueType& RootType<TreeMap>();

}  // namespace tamarak
