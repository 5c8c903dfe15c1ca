// Turns a table file (tables/*.def) into the field descriptors and the
// StructInfo of each of its record types. Included once per table file, in
// the library source of its group, inside namespace tamarak, after the
// header that declares its structs (tables/table_records.h), with
// TAMARAK_TABLE defined as the table file's path. A list element's row
// (TAMARAK_RECORD_WITH_ID) expands as TAMARAK_RECORD by the table's default.

#include "model/record_model_tables.h"

// One descriptor per row.
#define TAMARAK_RECORD(T) \
  namespace fields_##T {  \
  using Record = T;
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT)                                                     \
  constexpr FieldRow NAME{ID, #NAME, &OpsOf<decltype(Record::NAME)>::ops,                        \
                          &MemberOf<Record, decltype(Record::NAME), &Record::NAME>, false};
// It sizes the counted field once more, which a record list's planned
// sizes would not expect; size fields count arrays and command lists.
#define TAMARAK_SIZE(ID, NAME)                                                                     \
  static_assert(!IsRecordListCodec<ValueCodec<decltype(Record::NAME)>>::value,                   \
                "a size field cannot count a record list");                                        \
  constexpr FieldRow size_##NAME{ID, "", &OpsOf<decltype(Record::NAME)>::ops,                    \
                                 &MemberOf<Record, decltype(Record::NAME), &Record::NAME>, true};
#define TAMARAK_END(T) }
#include TAMARAK_TABLE

// The rules of each record type, in the order of their rows. A table that
// does not undefine the rule rows itself leaves its defaults behind.
#undef TAMARAK_COUNT
#undef TAMARAK_PARALLEL
#undef TAMARAK_TILES
#define TAMARAK_AGREEMENT_MEASURE(NAME) &AgreementMeasure<Record, decltype(Record::NAME), &Record::NAME>
#define TAMARAK_RECORD(T) \
  namespace fields_##T {  \
  const Agreement<T> kAgreements[] = {
#define TAMARAK_COUNT(COUNT, LIST)                  \
  {Agreement<Record>::kCount,                       \
   {#LIST, #COUNT, nullptr},                        \
   {TAMARAK_AGREEMENT_MEASURE(LIST), TAMARAK_AGREEMENT_MEASURE(COUNT), nullptr}},
#define TAMARAK_PARALLEL(LIST, OTHER)               \
  {Agreement<Record>::kParallel,                    \
   {#LIST, #OTHER, nullptr},                        \
   {TAMARAK_AGREEMENT_MEASURE(LIST), TAMARAK_AGREEMENT_MEASURE(OTHER), nullptr}},
#define TAMARAK_TILES(LIST, WIDTH, HEIGHT)          \
  {Agreement<Record>::kTiles,                       \
   {#LIST, #WIDTH, #HEIGHT},                        \
   {TAMARAK_AGREEMENT_MEASURE(LIST), TAMARAK_AGREEMENT_MEASURE(WIDTH), TAMARAK_AGREEMENT_MEASURE(HEIGHT)}},
#define TAMARAK_END(T)                                     \
  {Agreement<T>::kEnd, {}, {}}                             \
  }                                                        \
  ;                                                        \
  }                                                        \
  template <>                                              \
  const Agreement<T>* const StructInfo<T>::agreements = fields_##T::kAgreements;
#include TAMARAK_TABLE
#undef TAMARAK_AGREEMENT_MEASURE
#undef TAMARAK_COUNT
#undef TAMARAK_PARALLEL
#undef TAMARAK_TILES

// The table of each record type, in row order, and its StructInfo.
#define TAMARAK_RECORD(T) \
  namespace fields_##T {  \
  const FieldInfo<T>* const kTable[] = {
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) &NAME,
#define TAMARAK_SIZE(ID, NAME) &size_##NAME,
#define TAMARAK_END(T)                                                         \
  nullptr                                                                      \
  }                                                                            \
  ;                                                                            \
  }                                                                            \
  template <>                                                                  \
  const char* const StructInfo<T>::name = #T;                                  \
  template <>                                                                  \
  const FieldInfo<T>* const* const StructInfo<T>::fields = fields_##T::kTable; \
  template <>                                                                  \
  const RecordDescriptor StructInfo<T>::descriptor = {                         \
      #T,                           fields_##T::kTable,                        \
      &RecordAccess<T>::Defaults,   &StructInfo<T>::Index,                     \
      &RecordAccess<T>::Layout,     &RecordAccess<T>::Id,                      \
      fields_##T::kAgreements,                                                 \
      &StructInfo<T>::FieldsByName,                                            \
      &RecordAccess<T>::ListSize,                                              \
      &RecordAccess<T>::ListResize, &RecordAccess<T>::ListAt,                  \
      &ElementBytes<T>,             &RecordAccess<T>::ModelLayout,             \
      &RecordAccess<T>::ModelDisagreement};                                    \
  template struct StructInfo<T>;                                               \
  template struct ModelType<T>;
#include TAMARAK_TABLE

// The record model's types of the lists of records with ids.
#define TAMARAK_RECORD_WITH_ID(T) template struct ModelType<std::vector<T>>;
#include TAMARAK_TABLE

#undef TAMARAK_TABLE
