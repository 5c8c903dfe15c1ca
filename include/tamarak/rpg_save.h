// The record types of a save game, from the root record Save down.
#pragma once

#include "tamarak/rpg_shared.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/save.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak
