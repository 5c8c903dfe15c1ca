// The record types of maps and the map tree: construction, copies, destruction and
// equality.
#include "tamarak/rpg_map.h"
#include "tamarak/rpg_map_tree.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/map.def"
#include "tables/record_members.h"
}  // namespace tamarak
