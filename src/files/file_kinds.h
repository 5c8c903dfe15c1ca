// What tells the file kinds apart and what they are called: one row per
// kind (file_kinds.cpp), which detection, the file operations and their
// messages all read.
#pragma once

#include <string>

#include "tamarak/files.h"

namespace tamarak {

struct FileKindFacts {
  FileKind kind;
  const char* name;           // "save", for messages and FileKindName()
  const char* extension;      // ".lsd"
  const char* header;         // the binary file's header text: "LcfSaveData"
  const char* document_root;  // the document's root element: "LSD"
  // The kind's messages, each with one %s for the file's name.
  const char* missing;     // "Couldn't find %s save file.\n"
  const char* wrong_kind;  // "%s is not a valid game save.\n"
  const char* no_record;   // "%s holds no Save element.\n"
};

const FileKindFacts& FactsOf(FileKind kind);
// The kind whose documents have `element` as their document element;
// false when no kind's have.
bool KindOfDocumentElement(const std::string& element, FileKind& kind);

template <class Root>
const FileKindFacts& FactsOf() {
  return FactsOf(FileKindOf<Root>::value);
}

}  // namespace tamarak
