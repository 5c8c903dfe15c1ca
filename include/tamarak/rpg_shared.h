// Music, Sound and MoveRoute: the records that save, database and map
// records embed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tamarak/record_kinds.h"
#include "tamarak/record_layout.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/shared.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak
