// unpacksave: SaveNN.lsd in the current directory becomes SaveNN.xml.
#include "console.h"
#include "slot_converter.h"

namespace {
bool SaveDocument(const std::string& filename, tamarak::Save& save) {
  return tamarak::LsdFile::SaveDocument(filename, save);
}
}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(argc, argv);
  return RunSlotConverter(argc, argv,
                          {"LSD to XML-Converter\n\n", "Save%02d.lsd", "Save%02d.xml", &tamarak::LsdFile::LoadBinary,
                           &SaveDocument});
}
