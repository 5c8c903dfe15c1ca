// The map tree (RPG_RT.lmt): every map's entry in the editor's tree, the
// order the tree shows them in, the map open in the editor, and where the
// party and the vehicles start a new game.
#pragma once

#include <cstdint>
#include <vector>

#include "tamarak/rpg_map.h"

namespace tamarak {

// Not a chunked record: the file stores the map entries, the tree order,
// the active node and the start positions one after the other, so it has
// no table of its own.
struct TreeMap {
  std::vector<MapInfo> maps;
  // Map ids in the order of the tree.
  std::vector<int32_t> tree_order;
  // The map selected in the editor.
  int32_t active_node = 0;
  PartyVehicleLocations start;
};

inline bool operator==(const TreeMap& a, const TreeMap& b) {
  return a.maps == b.maps && a.tree_order == b.tree_order && a.active_node == b.active_node && a.start == b.start;
}
inline bool operator!=(const TreeMap& a, const TreeMap& b) { return !(a == b); }

}  // namespace tamarak
