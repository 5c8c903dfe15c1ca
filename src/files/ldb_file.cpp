// The database, RPG_RT.ldb: its header, then the chunks of the Database
// record up to the end of the file. The game engine writes no terminating 0
// after them (no real database has one), so neither do we.
#include "files/file_operations.h"
#include "files/game_formats.h"
#include "xml/xml_records.h"

namespace tamarak {

void RootFormat<Database>::ReadBody(Database& root, LcfInputStream& stream) {
  StructInfo<Database>::ReadRootRecord(root, stream);
  // A 0 in place of a chunk id with data behind it would drop that data.
  if (stream.Remaining() > 0) throw LcfError("chunk id 0 with data behind it");
}

void RootFormat<Database>::WriteBody(const Database& root, LcfOutputStream& stream, const Options&) {
  StructInfo<Database>::WriteFields(root, stream);
}

void RootFormat<Database>::WriteXml(const Database& root, XmlOutput& out) {
  WriteRecordXml(root, out);
}

void RootFormat<Database>::BeginXml(Database& root, XmlInput& in, bool* found) {
  in.InstallHandler(new RecordXmlHandler<Database>(root, found));
}

TAMARAK_FILE_OPERATIONS(template, Database)

}  // namespace tamarak
