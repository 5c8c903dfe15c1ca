// The save operations of old, over the file operations of files.h: the
// code page from RPG_RT.ini in the current directory, failures in
// ErrorMessage. Kept for callers written against them.
#include "tamarak/lsd_file.h"

#include "files/file_operations.h"
#include "files/save_format.h"
#include "files/error_message.h"
#include "text/text_encoding.h"

namespace tamarak {

namespace {
Options GameOptions() {
  Options options;
  options.encoding = TextEncoding::GameEncoding();
  return options;
}

// The failure text as the programs print it; the code page came from
// RPG_RT.ini, so the message says so.
void NoteFailure(const Result& result, const Options& options) {
  if (result.status == Status::kUnsupportedCodePage) {
    SetErrorMessage("RPG_RT.ini names the code page %s, which cannot be converted here.\n",
                    options.encoding.Written().c_str());
  } else {
    ErrorMessage = result.message;
  }
}
}  // namespace

double LsdFile::Timestamp() { return SaveTimestamp(); }

std::unique_ptr<Save> LsdFile::LoadBinary(const std::string& filename) {
  Options options = GameOptions();
  auto save = std::make_unique<Save>();
  Result result = tamarak::LoadBinary(filename, *save, options);
  if (result) return save;
  NoteFailure(result, options);
  return nullptr;
}

// The caller's record gets the timestamp that was written, as it always did.
bool LsdFile::SaveBinary(const std::string& filename, Save& save) {
  Options options = GameOptions();
  options.trace = true;
  double previous = save.title.timestamp;
  save.title.timestamp = SaveTimestamp();
  Result result = tamarak::SaveBinary(filename, save, options);
  if (result) return true;
  save.title.timestamp = previous;
  NoteFailure(result, options);
  return false;
}

std::unique_ptr<Save> LsdFile::LoadDocument(const std::string& filename, bool* well_formed, bool* holds_save) {
  auto save = std::make_unique<Save>();
  Result result = tamarak::LoadDocument(filename, *save, Options());
  switch (result.status) {
    case Status::kMissing:
    case Status::kUnreadable:
    case Status::kNotRegularFile:
    case Status::kTooLarge:
      ErrorMessage = result.message;
      return nullptr;
    default:
      break;
  }
  if (well_formed) *well_formed = result.status != Status::kNotWellFormed;
  if (holds_save) *holds_save = result.status != Status::kNoRecord;
  return save;
}

bool LsdFile::SaveDocument(const std::string& filename, const Save& save) {
  Options options = GameOptions();
  Result result = tamarak::SaveDocument(filename, save, options);
  if (result) return true;
  NoteFailure(result, options);
  return false;
}

}  // namespace tamarak
