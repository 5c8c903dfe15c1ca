// What the generic file operations (files.h) need to know of one file kind:
// its binary header, its document root, and how its body is read and
// written. Specialised once per root record type.
#pragma once

#include "tamarak/files.h"

namespace tamarak {

class LcfInputStream;
class LcfOutputStream;
class XmlInput;
class XmlOutput;

// A specialisation provides:
//   static constexpr FileKind kind;
//   static constexpr const char* header;         // "LcfSaveData"
//   static constexpr const char* document_root;  // "LSD"
//   // The kind's messages, each with one %s for the file's name:
//   static constexpr const char* missing;     // "Couldn't find %s save file.\n"
//   static constexpr const char* wrong_kind;  // "%s is not a valid game save.\n"
//   static constexpr const char* no_record;   // "%s holds no Save element.\n"
//   // The body after the header; throws LcfError on damage. It reads to the
//   // end of the file: data left over is damage.
//   static void ReadBody(Root& root, LcfInputStream& stream);
//   static void WriteBody(const Root& root, LcfOutputStream& stream, const Options& options);
//   // The element inside the document root, and the handler that reads it
//   // back; `found` learns whether that element occurred.
//   static void WriteXml(const Root& root, XmlOutput& out);
//   static void BeginXml(Root& root, XmlInput& in, bool* found);
template <class Root>
struct RootFormat;

}  // namespace tamarak
