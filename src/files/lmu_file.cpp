// A map, MapNNNN.lmu: its header, then the Map record. Unlike the database
// and the save, every real map ends its record with the terminating 0, so
// the map is written with it.
#include "files/file_operations.h"
#include "files/game_formats.h"

namespace tamarak {

void RootFormat<Map>::ReadBody(Map& root, LcfInputStream& stream) {
  // A map that ends without its 0 is written with one.
  if (!StructInfo<Map>::ReadRecord(root, stream))
    stream.MarkIrregular(stream.Tell(), "the map ends without the 0 that ends its record", "add the 0");
  // The terminating 0 is the file's last byte; data behind it would be lost.
  if (stream.Remaining() > 0) throw LcfError("data after the end of the map");
}

void RootFormat<Map>::WriteBody(const Map& root, LcfOutputStream& stream, const Options&) {
  StructInfo<Map>::WriteRecord(root, stream);
}

TAMARAK_FILE_OPERATIONS(template, Map)

}  // namespace tamarak
