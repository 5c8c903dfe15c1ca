// The map tree, RPG_RT.lmt. After its header the file holds, one after the
// other and without chunk ids:
//   the map entries: a count, then per entry its id and a MapInfo record;
//   the tree order: a count, then that many map ids;
//   the active node: one map id;
//   the start positions: a PartyVehicleLocations record with its
//   terminating 0, the file's last byte.
// All integers are BER compressed.
#include "files/file_operations.h"
#include "files/game_formats.h"

namespace tamarak {

namespace {

// At the end of the file ReadInt gives 0, which would turn a file cut short
// into an empty tree; each part must have at least its first byte.
void NeedPart(LcfInputStream& stream, const char* what) {
  if (stream.Remaining() == 0) throw LcfError(std::string("the file ends before ") + what);
}

void ReadTreeOrder(std::vector<int32_t>& order, LcfInputStream& stream) {
  int32_t count = stream.ReadInt();
  if (count < 0) throw LcfError("negative tree order count");
  // Each id takes at least one byte.
  if (static_cast<size_t>(count) > stream.Remaining()) throw LcfError("tree order count larger than the file");
  order.resize(static_cast<size_t>(count));
  stream.ClearNoncanonical();
  const int32_t start = stream.Tell();
  for (int32_t& id : order) id = stream.ReadInt();
  // The ids are written in their shortest form.
  if (stream.Noncanonical())
    stream.MarkIrregular(start, "a map id of the tree order takes more bytes than needed", "shorten it");
}

}  // namespace

void RootFormat<TreeMap>::ReadBody(TreeMap& root, LcfInputStream& stream) {
  NeedPart(stream, "the map entries");
  StructInfo<MapInfo>::ReadRecordList(root.maps, stream);
  NeedPart(stream, "the tree order");
  ReadTreeOrder(root.tree_order, stream);
  NeedPart(stream, "the active node");
  stream.ClearNoncanonical();
  const int32_t active = stream.Tell();
  root.active_node = stream.ReadInt();
  if (stream.Noncanonical()) stream.MarkIrregular(active, "the active node takes more bytes than needed", "shorten it");
  NeedPart(stream, "the start positions");
  if (!StructInfo<PartyVehicleLocations>::ReadRecord(root.start, stream))
    stream.MarkIrregular(stream.Tell(), "the start positions end without the 0 that ends them", "add the 0");
  if (stream.Remaining() > 0) throw LcfError("data after the start positions");
}

void RootFormat<TreeMap>::WriteBody(const TreeMap& root, LcfOutputStream& stream, const Options&) {
  StructInfo<MapInfo>::WriteRecordList(root.maps, stream);
  stream.WriteInt(static_cast<int32_t>(root.tree_order.size()));
  for (int32_t id : root.tree_order) stream.WriteInt(id);
  stream.WriteInt(root.active_node);
  StructInfo<PartyVehicleLocations>::WriteRecord(root.start, stream);
}

TAMARAK_FILE_OPERATIONS(template, TreeMap)

}  // namespace tamarak
