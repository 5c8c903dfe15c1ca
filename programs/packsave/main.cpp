// packsave: SaveNN.xml in the current directory becomes SaveNN.lsd.
#include "console.h"
#include "slot_converter.h"

namespace {
// A document that is not well-formed XML (a typo, a cut-off file), or that
// holds no save at all, is not packed: writing what could be read of it
// would replace a good save with a damaged or empty one. The parser's
// message is already on standard error.
std::unique_ptr<tamarak::Save> LoadSaveDocument(const std::string& filename) {
  bool well_formed = false;
  bool holds_save = false;
  std::unique_ptr<tamarak::Save> save = tamarak::LsdFile::LoadDocument(filename, &well_formed, &holds_save);
  if (!save) return nullptr;
  std::string kept = filename.substr(0, filename.size() - 4) + ".lsd";
  if (!well_formed) {
    tamarak::SetErrorMessage("%s is not well-formed XML; %s was left as it was.\n", filename.c_str(), kept.c_str());
    return nullptr;
  }
  if (!holds_save) {
    tamarak::SetErrorMessage("%s holds no Save element; %s was left as it was.\n", filename.c_str(), kept.c_str());
    return nullptr;
  }
  return save;
}
}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(argc, argv);
  return RunSlotConverter(argc, argv,
                          {"XML to LSD-Converter\n\n", "Save%02d.xml", "Save%02d.lsd", &LoadSaveDocument,
                           &tamarak::LsdFile::SaveBinary});
}
