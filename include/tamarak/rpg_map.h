// The record types of the map.
#pragma once

#include "tamarak/rpg_shared.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/map.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak
