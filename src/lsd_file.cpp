#include "tamarak/lsd_file.h"

#include <cmath>
#include <ctime>

#include "tamarak/replacement_file.h"
#include "tamarak/text_encoding.h"
#include "tamarak/xml_struct.h"

namespace tamarak {

namespace {
const char kHeader[] = "LcfSaveData";
const char kCannotOpen[] = "Couldn't find %s save file.\n";
// Days from 1899-12-30, where the save's day count starts, to 1970-01-01.
const double kUnixEpochDays = std::floor(25566.954) + 3.0;
}  // namespace

double LsdFile::Timestamp() {
  int64_t seconds = static_cast<int64_t>(std::time(nullptr));
  return static_cast<double>(seconds) / 86400.0 + kUnixEpochDays;
}

std::unique_ptr<Save> LsdFile::ReadBinary(LcfInputStream& stream, const std::string& name) {
  std::string header;
  try {
    int32_t length = stream.ReadInt();
    if (length == static_cast<int32_t>(sizeof kHeader - 1)) stream.ReadString(static_cast<uint32_t>(length), header);
  } catch (const LcfError&) {
    header.clear();  // too short to hold the header
  }
  if (header != kHeader) {
    SetErrorMessage("%s is not a valid RPG2000 save.\n", name.c_str());
    return nullptr;
  }
  auto save = std::make_unique<Save>();
  StructInfo<Save>::ReadRootRecord(*save, stream);
  // The root record runs to the end of the file; a 0 in its place with data
  // behind it would silently drop that data.
  if (stream.Remaining() > 0) throw LcfError("chunk id 0 with data behind it");
  return save;
}

namespace {
// A code page that cannot be converted would put the raw bytes of the save
// into a document that no XML reader accepts, or UTF-8 into the save; both
// operations refuse it instead.
bool RefuseUnsupported(const std::string& encoding) {
  if (TextEncoding::IsSupported(encoding)) return false;
  SetErrorMessage("RPG_RT.ini names the code page %s, which cannot be converted here.\n", encoding.c_str());
  return true;
}
// Puts the finished file in place of the old one, or says why it could not.
bool Commit(ReplacementFile& file, const std::string& filename) {
  if (file.Commit()) return true;
  SetErrorMessage("Couldn't write %s: the finished file could not replace the old one.\n", filename.c_str());
  return false;
}
}  // namespace

std::unique_ptr<Save> LsdFile::LoadBinary(const std::string& filename) {
  std::string encoding = TextEncoding::GameEncoding();
  LcfInputStream stream(filename, encoding);
  if (!stream.IsOk()) {
    SetErrorMessage(kCannotOpen, filename.c_str());
    return nullptr;
  }
  if (RefuseUnsupported(encoding)) return nullptr;
  try {
    return ReadBinary(stream, filename);
  } catch (const LcfError& error) {
    SetErrorMessage("%s is damaged at byte %d (%s).\n", filename.c_str(), stream.Tell(), error.what());
    return nullptr;
  }
}

void LsdFile::WriteBinary(const Save& save, LcfOutputStream& stream, bool trace) {
  stream.WriteInt(static_cast<int32_t>(sizeof kHeader - 1));
  stream.WriteString(kHeader);
  // The root record runs to the end of the file: no terminating 0.
  StructInfo<Save>::WriteFields(save, stream, trace);
}

bool LsdFile::SaveBinary(const std::string& filename, Save& save) {
  std::string encoding = TextEncoding::GameEncoding();
  if (RefuseUnsupported(encoding)) return false;
  ReplacementFile file(filename);
  if (!file.Ok()) {
    SetErrorMessage(kCannotOpen, filename.c_str());
    return false;
  }
  try {
    LcfOutputStream stream(file.TempPath(), encoding);
    if (!stream.IsOk()) {
      SetErrorMessage(kCannotOpen, filename.c_str());
      return false;
    }
    save.title.timestamp = Timestamp();
    WriteBinary(save, stream, true);
    stream.Close();
  } catch (const LcfError& error) {
    SetErrorMessage("Couldn't write %s: %s\n", filename.c_str(), error.what());
    return false;
  }
  return Commit(file, filename);
}

std::unique_ptr<Save> LsdFile::ReadDocument(XmlInput& input, bool* well_formed, bool* holds_save) {
  auto save = std::make_unique<Save>();
  bool found = false;
  input.InstallHandler(new DocumentXmlHandler<Save>(*save, "LSD", &found));
  bool sound = input.Parse();
  if (well_formed) *well_formed = sound;
  if (holds_save) *holds_save = found;
  return save;
}

std::unique_ptr<Save> LsdFile::LoadDocument(const std::string& filename, bool* well_formed, bool* holds_save) {
  XmlInput input(filename);
  if (!input.IsOk()) {
    SetErrorMessage(kCannotOpen, filename.c_str());
    return nullptr;
  }
  return ReadDocument(input, well_formed, holds_save);
}

void LsdFile::WriteDocument(const Save& save, XmlOutput& out) {
  out.BeginElement("LSD");
  StructInfo<Save>::WriteRecordXml(save, out);
  out.EndElement("LSD");
}

bool LsdFile::SaveDocument(const std::string& filename, const Save& save) {
  ReplacementFile file(filename);
  if (!file.Ok()) {
    SetErrorMessage(kCannotOpen, filename.c_str());
    return false;
  }
  XmlOutput out(file.TempPath());
  if (!out.IsOk()) {
    SetErrorMessage(kCannotOpen, filename.c_str());
    return false;
  }
  WriteDocument(save, out);
  if (!out.Close()) {
    SetErrorMessage("Couldn't write %s: the disk refused part of the document.\n", filename.c_str());
    return false;
  }
  return Commit(file, filename);
}

}  // namespace tamarak
