// Field tables of the game database record types.
#include "tables/table_records.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/database.def"
#include "tables/record_descriptors.h"
}  // namespace tamarak
