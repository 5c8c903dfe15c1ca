// Large valid saves of this project's own making, for benchmarks and as
// seeds for the fuzz targets.
#pragma once

#include "tables/table_records.h"

namespace bench {

struct SaveShape {
  int map_events = 10;         // each with a move route and an event command list
  int commands_per_event = 8;  // event commands in each event's list
  int switches = 100;
  int variables = 100;
  int pictures = 5;
  int actors = 4;
};

tamarak::Save MakeSave(const SaveShape& shape);

}  // namespace bench
