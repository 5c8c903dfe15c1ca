// How the body of one file kind is read and written, in both forms, for
// the generic file operations (files.h). Specialised once per root record
// type.
#pragma once

#include "tamarak/files.h"

namespace tamarak {

class LcfInputStream;
class LcfOutputStream;
class XmlInput;
class XmlOutput;

// A specialisation provides (what the kind is called, its header and its
// document root are its row in file_kinds.cpp):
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
