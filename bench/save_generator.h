// Large valid saves and maps of this project's own making, for benchmarks and as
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

// A map of side x side squares and no events: its layers are nearly all
// of the file, as in the large maps of real games. The tiles vary the way
// real layers do (a few hundred values among runs of one), so that
// neither form is one number repeated.
tamarak::Map MakeTileMap(int side);

}  // namespace bench
