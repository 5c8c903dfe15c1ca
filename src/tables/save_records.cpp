// The record types of saves: construction, copies, destruction and
// equality.
#include "tamarak/rpg_save.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/save.def"
#include "tables/record_members.h"
}  // namespace tamarak
