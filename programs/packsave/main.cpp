// packsave: SaveNN.xml in the current directory becomes SaveNN.lsd; the
// save it replaces is kept as SaveNN.lsd.bak.
#include <cstdio>

#include "backup_copy.h"
#include "console.h"
#include "left_as_it_was.h"
#include "newer_save.h"
#include "refusals.h"
#include "slot_converter.h"
#include "tamarak/files.h"

namespace {

using tamarak::Result;
using tamarak::Status;

const char kUsage[] =
    "Usage: packsave [SLOT]\n"
    "\n"
    "Packs the document SaveNN.xml in the current folder (NN: the slot, 1 to 15)\n"
    "into the save SaveNN.lsd; the save it replaces is kept as SaveNN.lsd.bak.\n"
    "Without SLOT, it asks for one. A document with problems is not packed, nor one\n"
    "made for another code page than the one RPG_RT.ini names.\n"
    "unpacksave SLOT makes the document from the save.\n"
    "\n"
    "Exit status: 0 when the slot was packed, 1 when it was not.\n";

// Anything the document could not say, or said in a way that cannot be
// read, would be packed as a default value over the user's real one: a
// document with problems is not packed, nor one made for another code page.
Result LoadDocument(Slot& slot, tamarak::Save& save) {
  tamarak::Options options;
  options.encoding = slot.encoding;
  Result loaded = tamarak::LoadDocument(slot.input, save, options);
  if (!loaded) return Refuse(slot, loaded);
  return ChooseCodePage(slot, loaded.encoding);
}

// The field trace leaves its last line open; whatever comes after it, the
// final line or a failure, starts on a line of its own. The trace starts
// with a line end, so a write that fails before it leaves the same layout.
struct EndOfTrace {
  ~EndOfTrace() { std::putchar('\n'); }
};

// The old save is copied first and kept as the .bak file only once the
// new one is in place, so a failed pack leaves both files as they were.
Result SaveBinary(const Slot& slot, tamarak::Save& save) {
  WarnWhenSaveIsNewer(slot);
  BackupCopy backup(slot.output);
  if (!backup.Ok()) return Failed(Status::kCannotWrite, backup.Reason() + LeftAsItWas(slot.output));
  tamarak::Options options;
  options.encoding = slot.encoding;
  options.trace_field = [](const char* field, bool left_out) {
    std::printf("\n%s%s", field, left_out ? " -> default" : "");
  };
  options.guard_writes = true;
  // The record is ours: stamping it costs nothing, where Options::stamp
  // would write a stamped copy of the whole save.
  save.title.timestamp = tamarak::SaveTimestamp();
  Result written;
  {
    EndOfTrace end;
    written = tamarak::SaveBinary(slot.output, save, options);
  }
  if (written && !backup.Keep())
    Warn(slot.output + " was written, but its old contents could not be kept as " + backup.Name() + ".");
  return written;
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(argc, argv);
  return RunSlotConverter(argc, argv,
                          {"XML to LSD-Converter\n\n", kUsage, "Save%02d.xml", "Save%02d.lsd", &LoadDocument, &SaveBinary});
}
