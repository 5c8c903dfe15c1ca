// Field tables of the save record types.
#include "tamarak/table_records.h"
#include "tamarak/xml_struct.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/save.def"
#include "tamarak/record_descriptors.h"
}  // namespace tamarak
