// Turns a table file (tables/*.def) into record declarations.
//
// A table file states each record type once, as rows between
//   TAMARAK_RECORD(Type)  or  TAMARAK_RECORD_WITH_ID(Type)   (list elements)
// and
//   TAMARAK_END(Type)
// with one row per field, in ascending chunk id order:
//   TAMARAK_FIELD(chunk id, field name, kind, default)
//   TAMARAK_SIZE(chunk id, name of the field it counts)   (computed size)
// and, after the fields, the rules a document of the record must keep
// (checked when a document is read; they declare no member):
//   TAMARAK_COUNT(count field, list)    the count equals the list's length,
//                                       unless it holds its default
//   TAMARAK_PARALLEL(list, other list)  the two lists are equally long
//   TAMARAK_TILES(list, width, height)  the list holds width x height entries
// The kind is plain `bool` or `double`, a record type, a kind of
// record_kinds.h, or one of the kind names below; the default is any C++ expression that initialises a member
// of the kind (wrap it in parentheses when it contains a comma).
//
// Include this header inside namespace tamarak, after record_kinds.h,
// record_layout.h and the record types the table refers to, with
// TAMARAK_TABLE defined as the table file's path; the table undefines its
// row macros itself. It declares, for every record type of the file, the
// struct (an `id` first for TAMARAK_RECORD_WITH_ID, then one member per
// field with its default, and last the member `layout`) and field-by-field
// equality. The library's own sources add the field descriptors.

// The kind names the tables spell (int32, string, vector<uint8>, ...). Each
// record struct declares them privately for its own members, so that they
// never reach namespace tamarak or a caller's code.
#ifndef TAMARAK_TABLE_KIND_NAMES
#define TAMARAK_TABLE_KIND_NAMES \
 private:                        \
  using int16 = std::int16_t;    \
  using int32 = std::int32_t;    \
  using uint8 = std::uint8_t;    \
  using uint32 = std::uint32_t;  \
  using string = std::string;    \
  template <class E>             \
  using vector = std::vector<E>; \
                                 \
 public:
#endif

#ifndef TAMARAK_TABLE
#error "define TAMARAK_TABLE as a table's path (see rpg_save.h); callers include the record headers"
#endif

// The struct: members with their defaults, then how the record was stored
// (record_layout.h; empty for a record made in memory). Its construction,
// copies and destruction are compiled once, in the library (a record of a
// hundred members would otherwise be compiled into every source using it).
#define TAMARAK_RECORD(T) struct T { TAMARAK_TABLE_KIND_NAMES TAMARAK_RECORD_MEMBERS(T)
#define TAMARAK_RECORD_WITH_ID(T) struct T { TAMARAK_TABLE_KIND_NAMES TAMARAK_RECORD_MEMBERS(T) int32 id = 0;
#define TAMARAK_RECORD_MEMBERS(T)    \
  T();                               \
  T(const T&);                       \
  T(T&&) noexcept;                   \
  T& operator=(const T&);            \
  T& operator=(T&&) noexcept;        \
  ~T();
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) KIND NAME = DEFAULT;
#define TAMARAK_END(T) StoredLayout layout; };
#include TAMARAK_TABLE
#undef TAMARAK_RECORD_MEMBERS

// Equality, member by member (defined with the members, in the library).
// The layout takes no part: two records are equal when they hold the same
// values, however their files stored them.
#define TAMARAK_RECORD(T) \
  bool operator==(const T& a, const T& b); \
  inline bool operator!=(const T& a, const T& b) { return !(a == b); }
#include TAMARAK_TABLE
#undef TAMARAK_TABLE
