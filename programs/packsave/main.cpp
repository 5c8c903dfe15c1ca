// packsave: SaveNN.xml in the current directory becomes SaveNN.lsd.
#include "slot_converter.h"

namespace {
// A document that is not well-formed XML (a typo, a cut-off file) is not
// packed: writing what could be read of it would replace a good save with
// a damaged one. The parser's message is already on standard error.
std::unique_ptr<tamarak::Save> LoadWellFormedDocument(const std::string& filename) {
  bool well_formed = false;
  std::unique_ptr<tamarak::Save> save = tamarak::LsdFile::LoadDocument(filename, &well_formed);
  if (save && !well_formed) {
    tamarak::SetErrorMessage("%s is not well-formed XML; %s was left as it was.\n", filename.c_str(),
                             filename.substr(0, filename.size() - 4).append(".lsd").c_str());
    return nullptr;
  }
  return save;
}
}  // namespace

int main(int argc, char** argv) {
  return RunSlotConverter(argc, argv,
                          {"XML to LSD-Converter\n\n", "Save%02d.xml", "Save%02d.lsd", &LoadWellFormedDocument,
                           &tamarak::LsdFile::SaveBinary});
}
