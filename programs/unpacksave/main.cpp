// unpacksave: SaveNN.lsd in the current directory becomes SaveNN.xml.
#include "console.h"
#include "slot_converter.h"
#include "tamarak/files.h"

namespace {

const char kUsage[] =
    "Usage: unpacksave [SLOT]\n"
    "\n"
    "Unpacks the save SaveNN.lsd in the current folder (NN: the slot, 1 to 15) into\n"
    "the document SaveNN.xml, which a text editor opens. Without SLOT, it asks for\n"
    "one. The save's text is read in the code page that Encoding names in the\n"
    "[Tamarak] section of RPG_RT.ini (for example Encoding=932 for Japanese).\n"
    "packsave SLOT turns the edited document back into the save.\n"
    "\n"
    "Exit status: 0 when the slot was unpacked, 1 when it was not.\n";

// Shared by loading and saving, so both work with the slot's code page.
tamarak::Options WithCodePage(const Slot& slot) {
  tamarak::Options options;
  options.encoding = slot.encoding;
  options.guard_writes = true;
  return options;
}

// Without the key, text beyond ASCII may be in any code page; the document
// would show it wrong without a word said.
void HintAtTheAssumedCodePage(const Slot& slot) {
  const int assumed = tamarak::CodePage::DefaultNumber();
  // 1252 can be named as Western European; any other default is described only as the system's
  // code page.
  Warn(slot.input + " holds text beyond ASCII and RPG_RT.ini names no code page, so it was read as " +
       std::to_string(assumed) + (assumed == 1252 ? " (Western European)" : " (the system's code page)") +
       "; if its text looks wrong in " + slot.output +
       ", set Encoding in the [Tamarak] section of RPG_RT.ini (for example Encoding=932 for Japanese) and unpack "
       "it again.");
}

tamarak::Result LoadBinary(Slot& slot, tamarak::Save& save) {
  tamarak::Result loaded = tamarak::LoadBinary(slot.input, save, WithCodePage(slot));
  // The hint needs all four: the load worked, no code page was named, no warning about the
  // encoding came before, and the save really has text that the code page decides. It leaves the
  // result as it is.
  if (loaded && slot.encoding.IsDefault() && !slot.encoding_warned && loaded.non_ascii_text)
    HintAtTheAssumedCodePage(slot);
  return loaded;
}

tamarak::Result SaveDocument(const Slot& slot, tamarak::Save& save) {
  return tamarak::SaveDocument(slot.output, save, WithCodePage(slot));
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(argc, argv);
  // The input side comes before the output side: Save%02d.lsd goes with LoadBinary, Save%02d.xml
  // with SaveDocument. Slot 3 gives Save03.lsd and Save03.xml.
  return RunSlotConverter(argc, argv,
                          {"LSD to XML-Converter\n\n", kUsage, "Save%02d.lsd", "Save%02d.xml", &LoadBinary, &SaveDocument});
}
