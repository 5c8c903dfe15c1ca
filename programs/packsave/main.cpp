// packsave: SaveNN.xml in the current directory becomes SaveNN.lsd; the
// save it replaces is kept as SaveNN.lsd.bak.
#include "backup_copy.h"
#include "console.h"
#include "newer_save.h"
#include "refusals.h"
#include "slot_converter.h"
#include "tamarak/lsd_file.h"

namespace {

using tamarak::Result;
using tamarak::Status;

Result Failure(Status status, const std::string& message) {
  Result result;
  result.status = status;
  result.message = message;
  return result;
}

// The document as the library reads it today: it keeps reading through
// problems, and says whether the XML was sound and held a save.
Result ReadDocument(const std::string& name, tamarak::Save& save) {
  bool well_formed = false;
  bool holds_save = false;
  tamarak::ErrorMessage.clear();
  std::unique_ptr<tamarak::Save> read = tamarak::LsdFile::LoadDocument(name, &well_formed, &holds_save);
  if (!read) return Failure(Status::kMissing, tamarak::ErrorMessage);
  if (!well_formed) return Failure(Status::kNotWellFormed, "");
  if (!holds_save) return Failure(Status::kNoRecord, "");
  save = std::move(*read);
  return Result{};
}

Result WriteBinary(const std::string& name, const tamarak::Save& save) {
  tamarak::Save stamped = save;
  tamarak::ErrorMessage.clear();
  if (tamarak::LsdFile::SaveBinary(name, stamped)) return Result{};
  return Failure(Status::kCannotWrite, tamarak::ErrorMessage);
}

// Anything the document could not say, or said in a way that cannot be
// read, would be packed as a default value over the user's real one: a
// document with problems is not packed, nor one made for another code page.
Result LoadDocument(const Slot& slot, tamarak::Save& save) {
  Result loaded = ReadDocument(slot.input, save);
  if (!loaded) return Refuse(slot, loaded);
  return CheckCodePage(slot, loaded.encoding);
}

// The old save is copied first and kept as the .bak file only once the
// new one is in place, so a failed pack leaves both files as they were.
Result SaveBinary(const Slot& slot, const tamarak::Save& save) {
  WarnWhenSaveIsNewer(slot);
  BackupCopy backup(slot.output);
  if (!backup.Ok()) return Failure(Status::kCannotWrite, backup.Reason() + slot.output + " was left as it was.\n");
  Result written = WriteBinary(slot.output, save);
  if (written && !backup.Keep())
    Warn(slot.output + " was written, but its old contents could not be kept as " + backup.Name() + ".");
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(argc, argv);
  return RunSlotConverter(argc, argv,
                          {"XML to LSD-Converter\n\n", "Save%02d.xml", "Save%02d.lsd", &LoadDocument, &SaveBinary});
}
