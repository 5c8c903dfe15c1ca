// The record types of shared by several file kinds: construction, copies, destruction and
// equality.
#include "tamarak/rpg_shared.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/shared.def"
#include "tables/record_members.h"
}  // namespace tamarak
