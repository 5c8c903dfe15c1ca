// unpacksave: SaveNN.lsd in the current directory becomes SaveNN.xml.
#include "console.h"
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

Result LoadBinary(const Slot& slot, tamarak::Save& save) {
  tamarak::ErrorMessage.clear();
  std::unique_ptr<tamarak::Save> read = tamarak::LsdFile::LoadBinary(slot.input);
  if (!read) return Failure(Status::kDamaged, tamarak::ErrorMessage);
  save = std::move(*read);
  return Result{};
}

Result SaveDocument(const Slot& slot, const tamarak::Save& save) {
  tamarak::ErrorMessage.clear();
  if (tamarak::LsdFile::SaveDocument(slot.output, save)) return Result{};
  return Failure(Status::kCannotWrite, tamarak::ErrorMessage);
}

}  // namespace

int main(int argc, char** argv) {
  PrepareConsole(argc, argv);
  return RunSlotConverter(argc, argv,
                          {"LSD to XML-Converter\n\n", "Save%02d.lsd", "Save%02d.xml", &LoadBinary, &SaveDocument});
}
