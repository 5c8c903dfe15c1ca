// How the body of one file kind's binary file is read and written, for the
// generic file operations (files.h). Specialised once per root record type;
// the document needs nothing per kind, as the document form walks the root
// record through its type in the record model.
#pragma once

#include "tamarak/files.h"

namespace tamarak {

class LcfInputStream;
class LcfOutputStream;

// A specialisation provides (what the kind is called, its header and its
// document root are its row in file_kinds.cpp):
//   // The body after the header; throws LcfError on damage. It reads to the
//   // end of the file: data left over is damage.
//   static void ReadBody(Root& root, LcfInputStream& stream);
//   static void WriteBody(const Root& root, LcfOutputStream& stream, const Options& options);
template <class Root>
struct RootFormat;

}  // namespace tamarak
