// Every record type of the tables together with its codecs: what the
// library's sources and tests include to read, write and compare records.
// The StructInfo of each record type is declared here and defined once, in
// the library source of its table (record_descriptors.h).
#pragma once

#include "kinds/event_commands.h"
#include "kinds/fixed_layouts.h"
#include "kinds/flag_sets.h"
#include "records/record_codec.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map_tree.h"
#include "kinds/move_commands.h"
#include "tamarak/rpg_save.h"

namespace tamarak {

#define TAMARAK_DECLARE_STRUCT_INFO(T)                  \
  template <>                                           \
  const char* const StructInfo<T>::name;                \
  template <>                                           \
  const FieldInfo<T>* const* const StructInfo<T>::fields; \
  template <>                                           \
  const Agreement<T>* const StructInfo<T>::agreements;  \
  template <>                                           \
  const RecordDescriptor StructInfo<T>::descriptor;     \
  extern template struct StructInfo<T>;

#define TAMARAK_END(T) TAMARAK_DECLARE_STRUCT_INFO(T)
#include "tamarak/tables/shared.def"
#define TAMARAK_END(T) TAMARAK_DECLARE_STRUCT_INFO(T)
#include "tamarak/tables/save.def"
#define TAMARAK_END(T) TAMARAK_DECLARE_STRUCT_INFO(T)
#include "tamarak/tables/database.def"
#define TAMARAK_END(T) TAMARAK_DECLARE_STRUCT_INFO(T)
#include "tamarak/tables/map.def"
#undef TAMARAK_DECLARE_STRUCT_INFO

}  // namespace tamarak
