// Field tables of the game database record types.
#include "tamarak/table_records.h"
#include "tamarak/xml_struct.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/database.def"
#include "tamarak/record_descriptors.h"
}  // namespace tamarak
