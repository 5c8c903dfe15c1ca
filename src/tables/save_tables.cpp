// Field tables of the save record types.
#include "tables/table_records.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/save.def"
#include "tables/record_descriptors.h"
}  // namespace tamarak
