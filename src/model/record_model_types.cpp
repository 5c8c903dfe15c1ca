// The record model's types of plain values, arrays and the hand-written
// kinds, and the root types of the four file kinds.
#include <cstring>
#include <deque>
#include <limits>
#include <map>
#include <mutex>

#include "kinds/flag_sets.h"
#include "records/record_codec.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map.h"
#include "tamarak/rpg_map_tree.h"
#include "tamarak/rpg_save.h"

namespace tamarak {

// Compares names by content, case included, in table order. An unknown name gives null, so callers
// must test the result.
const MemberInfo* ValueType::Member(const char* member_name) const {
  for (const MemberInfo& member : *this)
    if (std::strcmp(member.name, member_name) == 0) return &member;
  return nullptr;
}

// Every call adds a new type, even for a name already used, so callers keep the result in a
// function-local static. The returned reference stays valid for the rest of the program.
const ValueType& MakeRecordType(const char* name, std::vector<MemberInfo> members,
                                const RecordLayout* (*layout)(const void* record),
                                std::string (*disagreement)(const void* record)) {
  // Types are made once each and never freed; a deque keeps their
  // addresses while more are added.
  static std::mutex guard;
  static std::deque<std::pair<ValueType, std::vector<MemberInfo>>> made;
  // The mutex isn't recursive, yet building one record type may build others. That works because
  // the member list is an argument: the nested Get calls have finished before this lock is taken.
  std::lock_guard<std::mutex> lock(guard);
  made.emplace_back(ValueType{ValueKind::kRecord, name}, std::move(members));
  auto& entry = made.back();
  // Taken from the vector stored in the entry, after the move, so the member pointer lives as long
  // as the type. That vector must not grow afterwards, or the pointer would dangle.
  entry.first.members = entry.second.data();
  entry.first.member_count = entry.second.size();
  entry.first.layout = layout;
  entry.first.disagreement = disagreement;
  return entry.first;
}

namespace {

// The table record types made so far, with their descriptors.
std::mutex table_types_guard;
// A function-local static exists from its first use, so types can be registered during the
// start-up of other files. Callers hold table_types_guard for as long as they use the map.
std::map<const ValueType*, const RecordDescriptor*>& TableTypes() {
  static std::map<const ValueType*, const RecordDescriptor*> types;
  return types;
}

// Serves every table row: the row itself travels as the member's last field and comes back here as
// the second argument to find the value within the record.
const void* LocateRow(const void* record, const void* row) { return static_cast<const FieldRow*>(row)->Member(record); }

}  // namespace

const ValueType& MakeTableRecordType(const RecordDescriptor& descriptor) {
  std::vector<MemberInfo> members;
  // The row array ends with a null pointer. Size rows are left out, so the model shows only the
  // values and not their stored sizes. Type() may build further record types, so no lock is held
  // yet.
  for (auto row = descriptor.fields; *row; ++row)
    if (!(*row)->IsSize()) members.push_back({(*row)->name, &(*row)->Type(), &LocateRow, *row});
  const ValueType& type =
      MakeRecordType(descriptor.name, std::move(members), descriptor.model_layout, descriptor.model_disagreement);
  // MakeRecordType has released its own mutex by now, so the two locks are never held together
  // here. The entry is added before the type is returned, so a caller holding the type can already
  // look it up.
  std::lock_guard<std::mutex> lock(table_types_guard);
  TableTypes()[&type] = &descriptor;
  return type;
}

// A list with ids is looked up through its element, so the list type and its record type give the
// same descriptor. Types not made by MakeTableRecordType, such as EventCommand or a plain integer,
// give null. The key is the address, so a copy of a record type isn't found.
const RecordDescriptor* TableDescriptorOf(const ValueType& type) {
  const ValueType& record = type.kind == ValueKind::kList && type.has_ids ? *type.element : type;
  std::lock_guard<std::mutex> lock(table_types_guard);
  auto found = TableTypes().find(&record);
  return found == TableTypes().end() ? nullptr : found->second;
}

namespace {

// The accessors carry each integer as int64_t, which holds the full range of the types used below,
// uint32_t included.
template <class T>
ValueType IntegerType(const char* name) {
  ValueType type{std::is_same_v<T, bool> ? ValueKind::kFlag : ValueKind::kInteger, name};
  type.min = std::numeric_limits<T>::min();
  type.max = std::numeric_limits<T>::max();
  type.get = [](const void* at) { return static_cast<int64_t>(*static_cast<const T*>(at)); };
  // Narrows without a check, so callers must keep the number within min and max: 300 stored in a
  // uint8_t would become 44.
  type.set = [](void* at, int64_t number) { *static_cast<T*>(at) = static_cast<T>(number); };
  return type;
}

template <class E>
ValueType ArrayType(const char* name) {
  ValueType type{ValueKind::kArray, name};
  type.element = &ModelType<E>::Get();
  type.size = [](const void* at) { return static_cast<const std::vector<E>*>(at)->size(); };
  type.resize = [](void* at, size_t count) { static_cast<std::vector<E>*>(at)->resize(count); };
  // Elements pass by number and not by address, because vector<bool> packs its elements and has no
  // bool to point to. The index isn't checked and must be below size.
  type.get_at = [](const void* at, size_t index) {
    return static_cast<int64_t>((*static_cast<const std::vector<E>*>(at))[index]);
  };
  type.set_at = [](void* at, size_t index, int64_t number) {
    (*static_cast<std::vector<E>*>(at))[index] = static_cast<E>(number);
  };
  return type;
}

// A list of hand-written records without ids (the command lists).
template <class E>
ValueType ListType(const char* name) {
  ValueType type{ValueKind::kList, name};
  type.element = &ModelType<E>::Get();
  type.size = [](const void* at) { return static_cast<const std::vector<E>*>(at)->size(); };
  type.resize = [](void* at, size_t count) { static_cast<std::vector<E>*>(at)->resize(count); };
  // The address holds only until the list is resized, since the vector may then move its elements.
  // The index must be below size.
  type.at = [](const void* at, size_t index) -> const void* { return &(*static_cast<const std::vector<E>*>(at))[index]; };
  return type;
}

// A member of a hand-written record, from its member pointer.
template <class R, class T, T R::*M>
const void* Locate(const void* record, const void*) {
  // The member pointer is a template argument, so each member gets a function of its own and the
  // second argument isn't needed; the macro below passes null for it.
  return &(static_cast<const R*>(record)->*M);
}
// The model name is the C++ identifier itself and the type follows from the declaration, so
// renaming a member also changes the name that ValueType::Member finds.
#define TAMARAK_MODEL_MEMBER(R, NAME) \
  MemberInfo { #NAME, &ModelType<decltype(R::NAME)>::Get(), &Locate<R, decltype(R::NAME), &R::NAME>, nullptr }

}  // namespace

// Each Get holds one static object, built on first use, so other types can keep its address as
// their element or member type.
#define TAMARAK_INTEGER_TYPE(T, NAME)          \
  const ValueType& ModelType<T>::Get() {       \
    static const ValueType type = IntegerType<T>(NAME); \
    return type;                               \
  }
TAMARAK_INTEGER_TYPE(bool, "bool")
TAMARAK_INTEGER_TYPE(int16_t, "int16")
TAMARAK_INTEGER_TYPE(int32_t, "int32")
TAMARAK_INTEGER_TYPE(uint8_t, "uint8")
TAMARAK_INTEGER_TYPE(uint32_t, "uint32")
#undef TAMARAK_INTEGER_TYPE

const ValueType& ModelType<double>::Get() {
  // Only kind and name are set, with no integer accessors or limits, so code must look at kind
  // before it calls get or set. The string type below is the same.
  static const ValueType type{ValueKind::kReal, "double"};
  return type;
}

const ValueType& ModelType<std::string>::Get() {
  static const ValueType type{ValueKind::kText, "string"};
  return type;
}

#define TAMARAK_ARRAY_TYPE(E, NAME)                   \
  const ValueType& ModelType<std::vector<E>>::Get() { \
    static const ValueType type = ArrayType<E>(NAME); \
    return type;                                      \
  }
TAMARAK_ARRAY_TYPE(bool, "vector<bool>")
TAMARAK_ARRAY_TYPE(int16_t, "vector<int16>")
TAMARAK_ARRAY_TYPE(int32_t, "vector<int32>")
TAMARAK_ARRAY_TYPE(uint8_t, "vector<uint8>")
TAMARAK_ARRAY_TYPE(uint32_t, "vector<uint32>")
#undef TAMARAK_ARRAY_TYPE

// The hand-written kinds: one member table each, in the order their files
// and documents hold the members.
template <>
struct ModelType<EventCommand> {
  static const ValueType& Get() {
    static const ValueType& type = MakeRecordType(
        "EventCommand", {TAMARAK_MODEL_MEMBER(EventCommand, code), TAMARAK_MODEL_MEMBER(EventCommand, indent),
                         TAMARAK_MODEL_MEMBER(EventCommand, string), TAMARAK_MODEL_MEMBER(EventCommand, parameters)});
    return type;
  }
};

// Both command specializations must stand before the list types below, because ListType asks for
// their Get and would otherwise instantiate the general template.
template <>
struct ModelType<MoveCommand> {
  static const ValueType& Get() {
    static const ValueType& type = MakeRecordType(
        "MoveCommand",
        {TAMARAK_MODEL_MEMBER(MoveCommand, command_id), TAMARAK_MODEL_MEMBER(MoveCommand, parameter_string),
         TAMARAK_MODEL_MEMBER(MoveCommand, parameter_a), TAMARAK_MODEL_MEMBER(MoveCommand, parameter_b),
         TAMARAK_MODEL_MEMBER(MoveCommand, parameter_c)});
    return type;
  }
};

// Replaces the general version for vectors of records, which would give the list ids and take its
// name from StructInfo.
const ValueType& ModelType<std::vector<EventCommand>>::Get() {
  static const ValueType type = ListType<EventCommand>("vector<EventCommand>");
  return type;
}

const ValueType& ModelType<std::vector<MoveCommand>>::Get() {
  static const ValueType type = ListType<MoveCommand>("vector<MoveCommand>");
  return type;
}

const ValueType& ModelType<Rect>::Get() {
  static const ValueType& type =
      MakeRecordType("Rect", {TAMARAK_MODEL_MEMBER(Rect, l), TAMARAK_MODEL_MEMBER(Rect, t),
                              TAMARAK_MODEL_MEMBER(Rect, r), TAMARAK_MODEL_MEMBER(Rect, b)});
  return type;
}

const ValueType& ModelType<Parameters>::Get() {
  static const ValueType& type = MakeRecordType(
      "Parameters", {TAMARAK_MODEL_MEMBER(Parameters, maxhp), TAMARAK_MODEL_MEMBER(Parameters, maxsp),
                     TAMARAK_MODEL_MEMBER(Parameters, attack), TAMARAK_MODEL_MEMBER(Parameters, defense),
                     TAMARAK_MODEL_MEMBER(Parameters, spirit), TAMARAK_MODEL_MEMBER(Parameters, agility)});
  return type;
}

const ValueType& ModelType<Equipment>::Get() {
  static const ValueType& type = MakeRecordType(
      "Equipment", {TAMARAK_MODEL_MEMBER(Equipment, weapon_id), TAMARAK_MODEL_MEMBER(Equipment, shield_id),
                    TAMARAK_MODEL_MEMBER(Equipment, armor_id), TAMARAK_MODEL_MEMBER(Equipment, helmet_id),
                    TAMARAK_MODEL_MEMBER(Equipment, accessory_id)});
  return type;
}

// Each flag set's members are its flags, in bit order, from the flag set's
// own table (kinds/flag_sets.h).
namespace {
template <class S>
const void* LocateFlag(const void* record, const void* flag) {
  // One function serves the whole set: the table entry passed along holds the pointer to its
  // flag's member.
  return &(static_cast<const S*>(record)->*static_cast<const FlagInfo<S>*>(flag)->member);
}

template <class S>
const ValueType& FlagSetType() {
  std::vector<MemberInfo> members;
  // The table ends at an entry with a null name. Each member keeps the address of its entry, so
  // the table must stay in place while the program runs.
  for (const FlagInfo<S>* flag = FlagsCodec<S>::flags; flag->name; ++flag)
    members.push_back({flag->name, &ModelType<bool>::Get(), &LocateFlag<S>, flag});
  return MakeRecordType(FlagsCodec<S>::name, std::move(members));
}
}  // namespace

// The macro must be defined before flags.def is included, which applies it to each flag set listed
// there. A set added to that list gets its model type without further code here.
#define TAMARAK_FLAG_SET(T)                                 \
  const ValueType& ModelType<T>::Get() {                    \
    static const ValueType& type = FlagSetType<T>();        \
    return type;                                            \
  }
#include "tamarak/tables/flags.def"

// The map tree has no table; its parts in file order, which its document
// follows too, each element named after its member.
template <>
struct ModelType<TreeMap> {
  // Made by MakeRecordType directly and so not registered as a table type: TableDescriptorOf gives
  // null for it, though its members may have descriptors of their own.
  static const ValueType& Get() {
    static const ValueType& type = MakeRecordType(
        "TreeMap", {TAMARAK_MODEL_MEMBER(TreeMap, maps), TAMARAK_MODEL_MEMBER(TreeMap, tree_order),
                    TAMARAK_MODEL_MEMBER(TreeMap, active_node), TAMARAK_MODEL_MEMBER(TreeMap, start)});
    return type;
  }
};

// The root functions hand out the same objects as ModelType, so a type's address is equal
// whichever way it was reached.
template <>
const ValueType& RootType<Save>() {
  return ModelType<Save>::Get();
}
template <>
const ValueType& RootType<Database>() {
  return ModelType<Database>::Get();
}
template <>
const ValueType& RootType<Map>() {
  return ModelType<Map>::Get();
}
// Relies on the ModelType<TreeMap> specialization above, which has to come first in this file.
template <>
const ValueType& RootType<TreeMap>() {
  return ModelType<TreeMap>::Get();
}

}  // namespace tamarak
