// Music, Sound and MoveRoute: the records that save, database and map
// records embed.
#pragma once

#include "tamarak/ldb_eventcommand.h"
#include "tamarak/lmt_rect.h"
#include "tamarak/reader_flags.h"
#include "tamarak/reader_struct.h"
#include "tamarak/rpg_movecommand.h"

namespace tamarak {
#define TAMARAK_TABLE "tamarak/tables/shared.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak
