// Whole save files through the library's first interface: the code page
// from RPG_RT.ini in the current directory, failures in ErrorMessage. Kept
// for callers written against it; new code uses files.h, whose operations
// take the code page from the caller and return a Result.
#pragma once

#include <memory>
#include <string>

#include "tamarak/rpg_save.h"

namespace tamarak {

// The text of the last failed whole-file operation; empty at start.
// One per thread, so that threads using the old operations do not see
// each other's failures: a reference to the calling thread's own text,
// which lives until the thread ends.
extern thread_local std::string& ErrorMessage;

class LsdFile {
 public:
  // Reads a binary save; empty, with ErrorMessage set, when the file is
  // missing, is no save, or is damaged. Text is converted from the game's
  // code page (RPG_RT.ini in the current directory).
  static std::unique_ptr<Save> LoadBinary(const std::string& filename);

  // Stamps the save's timestamp and writes it, printing the names of its
  // top-level fields on standard output. The file is replaced only once
  // everything was written; on failure the old file stays as it was,
  // ErrorMessage says why, and the result is false.
  static bool SaveBinary(const std::string& filename, Save& save);

  // Reads an XML save document; empty when the file cannot be opened.
  // Problems inside the document are reported on standard error and reading
  // goes on. `well_formed`, when given, tells whether the XML itself was
  // sound, `holds_save` whether the document element held a save's element
  // at all; a document that fails either is best not written anywhere.
  static std::unique_ptr<Save> LoadDocument(const std::string& filename, bool* well_formed = nullptr,
                                            bool* holds_save = nullptr);

  // Writes the save as an XML document, replacing the file only once
  // everything was written; false, with ErrorMessage set, on failure.
  static bool SaveDocument(const std::string& filename, const Save& save);

  // The current time as a day count since 1899-12-30.
  static double Timestamp();
};

}  // namespace tamarak
