// Turns a table file (tables/*.def) into record declarations.
//
// A table file states each record type once, as rows between
//   TAMARAK_RECORD(Type)  or  TAMARAK_RECORD_WITH_ID(Type)   (list elements)
// and
//   TAMARAK_END(Type)
// with one row per field, in ascending chunk id order:
//   TAMARAK_FIELD(chunk id, field name, kind, default)
//   TAMARAK_SIZE(chunk id, name of the field it counts)   (computed size)
// The default is any C++ expression that initialises a member of the kind;
// wrap it in parentheses when it contains a comma.
//
// Include this header inside namespace tamarak, after reader_struct.h and
// the hand-written kinds, with TAMARAK_TABLE defined as the table file's
// path; the table undefines its row macros itself. It declares, for every record type of the file: the struct (an `id`
// first for TAMARAK_RECORD_WITH_ID, then one member per field with its
// default, and last the member `layout`), field-by-field equality, and the StructInfo specialisations that
// record_descriptors.h defines in the library. The record types a table
// refers to must be declared before it.

// The struct: members with their defaults, then how the record was stored
// (record_layout.h; empty for a record made in memory).
#define TAMARAK_RECORD(T) struct T {
#define TAMARAK_RECORD_WITH_ID(T) struct T { int32 id = 0;
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) KIND NAME = DEFAULT;
#define TAMARAK_END(T) StoredLayout layout; };
#include TAMARAK_TABLE

// Equality, member by member, and the descriptor declarations. The layout
// takes no part: two records are equal when they hold the same values,
// however their files stored them.
#define TAMARAK_RECORD(T) inline bool operator==(const T& a, const T& b) { return true
#define TAMARAK_RECORD_WITH_ID(T) inline bool operator==(const T& a, const T& b) { return a.id == b.id
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) && a.NAME == b.NAME
#define TAMARAK_END(T)                                                  \
  ;                                                                     \
  }                                                                     \
  inline bool operator!=(const T& a, const T& b) { return !(a == b); } \
  template <>                                                           \
  const char* const StructInfo<T>::name;                                \
  template <>                                                           \
  const FieldInfo<T>* const* const StructInfo<T>::fields;               \
  extern template struct StructInfo<T>;
#include TAMARAK_TABLE
#undef TAMARAK_TABLE
