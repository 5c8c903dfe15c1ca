// Field tables of the shared embedded records.
#include "tamarak/table_records.h"
#include "tamarak/xml_struct.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/shared.def"
#include "tamarak/record_descriptors.h"
}  // namespace tamarak
