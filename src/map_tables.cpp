// Field tables of the map record types.
#include "tamarak/table_records.h"
#include "tamarak/xml_struct.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/map.def"
#include "tamarak/record_descriptors.h"
}  // namespace tamarak
