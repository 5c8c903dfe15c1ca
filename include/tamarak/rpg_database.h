// The record types of the game database.
#pragma once

#include "tamarak/rpg_shared.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/database.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak
