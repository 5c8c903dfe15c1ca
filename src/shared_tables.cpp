// Field tables of the shared embedded records.
#include "tamarak/rpg_shared.h"
#include "tamarak/xml_struct.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/shared.def"
#include "tamarak/record_descriptors.h"
}  // namespace tamarak
