// Field tables of the shared embedded records.
#include "tables/table_records.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/shared.def"
#include "tables/record_descriptors.h"
}  // namespace tamarak
