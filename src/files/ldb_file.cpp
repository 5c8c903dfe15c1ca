// The database, RPG_RT.ldb: its header, then the chunks of the Database
// record up to the end of the file. The game engine writes no terminating 0
// after them (no real database has one), so neither do we.
#include "files/file_operations.h"
#include "files/game_formats.h"

namespace tamarak {

void RootFormat<Database>::ReadBody(Database& root, LcfInputStream& stream) {
  StructInfo<Database>::ReadRootRecord(root, stream);
  // A 0 in place of a chunk id with data behind it would drop that data.
  if (stream.Remaining() > 0) throw LcfError("chunk id 0 with data behind it");
}

void RootFormat<Database>::WriteBody(const Database& root, LcfOutputStream& stream, const Options&) {
  StructInfo<Database>::WriteFields(root, stream);
}

TAMARAK_FILE_OPERATIONS(template, Database)

}  // namespace tamarak
