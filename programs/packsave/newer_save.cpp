#include "newer_save.h"

#include <filesystem>
#include <system_error>

#include "console.h"

void WarnWhenSaveIsNewer(const Slot& slot) {
  namespace fs = std::filesystem;
  std::error_code error;
  // Only a regular file is a save that the .bak keeps; anything else in
  // its place (a folder) makes the write fail, which says why.
  if (!fs::is_regular_file(slot.output, error)) return;
  fs::file_time_type save_time = fs::last_write_time(slot.output, error);
  if (error) return;  // no save yet: nothing to lose
  fs::file_time_type document_time = fs::last_write_time(slot.input, error);
  if (error || save_time <= document_time) return;
  Warn("Warning: " + slot.output + " is newer than " + slot.input + ": the game may have saved since the document was made; " +
       "the save it replaces is kept as " + slot.output + ".bak.");
}
