// The record types of the game database: construction, copies, destruction and
// equality.
#include "tamarak/rpg_database.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/database.def"
#include "tables/record_members.h"
}  // namespace tamarak
