// The ValueType of each C++ kind a record table uses (record_model.h).
// Plain values, arrays and the hand-written kinds have their types defined
// once in record_model_types.cpp; a table record type and a list of table
// records get theirs here, built on first use from the record's field table
// (each field descriptor names its own type, FieldInfo::Type), so that the
// only code per record type is this template's.
#pragma once

#include <string>
#include <vector>

#include "tamarak/record_kinds.h"
#include "tamarak/record_layout.h"
#include "tamarak/record_model.h"

namespace tamarak {

template <class S>
struct StructInfo;

// ModelType<T>::Get() is the type of a member of C++ type T. The primary
// template serves the table records, and the partial one below lists of
// them: both are defined in record_model_tables.h and instantiated with
// each record type's descriptors, where its table is.
template <class T, class = void>
struct ModelType {
  static const ValueType& Get();
};

// Builds a record type from its members; the members live as long as the
// type (both are kept for the program's lifetime).
const ValueType& MakeRecordType(const char* name, std::vector<MemberInfo> members,
                                const RecordLayout* (*layout)(const void* record) = nullptr,
                                std::string (*disagreement)(const void* record) = nullptr);

struct RecordDescriptor;
// The type of a table record, from its descriptor: a member per row, size
// rows aside.
const ValueType& MakeTableRecordType(const RecordDescriptor& descriptor);
// The descriptor of a table record's type, or of the records of a list of
// them; null for any other type. For a walker that meets table records
// inside a hand-written kind (the map tree's), where no row names them.
const RecordDescriptor* TableDescriptorOf(const ValueType& type);

#define TAMARAK_MODEL_TYPE(T)    \
  template <>                    \
  struct ModelType<T> {          \
    static const ValueType& Get(); \
  };
TAMARAK_MODEL_TYPE(bool)
TAMARAK_MODEL_TYPE(int16_t)
TAMARAK_MODEL_TYPE(int32_t)
TAMARAK_MODEL_TYPE(uint8_t)
TAMARAK_MODEL_TYPE(uint32_t)
TAMARAK_MODEL_TYPE(double)
TAMARAK_MODEL_TYPE(std::string)
TAMARAK_MODEL_TYPE(std::vector<bool>)
TAMARAK_MODEL_TYPE(std::vector<int16_t>)
TAMARAK_MODEL_TYPE(std::vector<int32_t>)
TAMARAK_MODEL_TYPE(std::vector<uint8_t>)
TAMARAK_MODEL_TYPE(std::vector<uint32_t>)
TAMARAK_MODEL_TYPE(std::vector<EventCommand>)
TAMARAK_MODEL_TYPE(std::vector<MoveCommand>)
TAMARAK_MODEL_TYPE(Rect)
TAMARAK_MODEL_TYPE(Parameters)
TAMARAK_MODEL_TYPE(Equipment)
#define TAMARAK_FLAG_SET(T) TAMARAK_MODEL_TYPE(T)
#include "tamarak/tables/flags.def"
#undef TAMARAK_MODEL_TYPE

// A list of table records with ids.
template <class R>
struct ModelType<std::vector<R>, void> {
  static const ValueType& Get();
};

// The member of a hand-written record as its C++ type T, for the codes
// that know the kind: the member table stays the only list of members.
template <class T>
T& MemberValue(const MemberInfo& member, void* record) {
  return *static_cast<T*>(member.In(record));
}
template <class T>
const T& MemberValue(const MemberInfo& member, const void* record) {
  return *static_cast<const T*>(member.In(record));
}

}  // namespace tamarak
