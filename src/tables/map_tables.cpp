// Field tables of the map record types.
#include "tables/table_records.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/map.def"
#include "tables/record_descriptors.h"
}  // namespace tamarak
