// Defines what the record headers declare of each record type of a table
// file (tables/*.def): its construction, copies and destruction, and its
// equality. Included once per table file, in the library source of its
// group, inside namespace tamarak, with TAMARAK_TABLE defined as the table
// file's path. Kept apart from the descriptors (record_descriptors.h) so
// that neither source of a large table is slow to compile.

#define TAMARAK_RECORD(T)                    \
  T::T() = default;                          \
  T::T(const T&) = default;                  \
  T::T(T&&) noexcept = default;              \
  T& T::operator=(const T&) = default;       \
  T& T::operator=(T&&) noexcept = default;   \
  T::~T() = default;
#include TAMARAK_TABLE

#define TAMARAK_RECORD(T) \
  bool operator==(const T& a, const T& b) { return true
#define TAMARAK_RECORD_WITH_ID(T) \
  bool operator==(const T& a, const T& b) { return a.id == b.id
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) &&a.NAME == b.NAME
#define TAMARAK_END(T) \
  ;                    \
  }
#include TAMARAK_TABLE

#undef TAMARAK_TABLE
