#include "fuzz_checks.h"

#include "tamarak/lsd_file.h"

namespace fuzz {

namespace {

using tamarak::LcfError;
using tamarak::LsdFile;
using tamarak::Save;

// The default code page, which maps every byte, and a multi-byte one whose
// user-defined characters land among the private-use characters that the
// document uses for control bytes.
const char* const kEncodings[] = {"1252", "932"};

// `irregular`, when given, learns whether the file had structure that
// cannot be written again as it was (see LcfInputStream::Irregular).
std::unique_ptr<Save> LoadBinary(const std::string& bytes, const char* encoding = "1252",
                                 bool* irregular = nullptr) {
  tamarak::LcfInputStream in(tamarak::LcfInputStream::FromMemory{}, bytes, encoding);
  auto save = LsdFile::ReadBinary(in, "input");
  if (irregular) *irregular = in.Irregular();
  return save;
}

std::string BinaryOf(const Save& save, const char* encoding) {
  tamarak::LcfOutputStream out(tamarak::LcfOutputStream::ToMemory{}, encoding);
  LsdFile::WriteBinary(save, out, false);
  return out.Bytes();
}

std::string XmlOf(const Save& save) {
  tamarak::XmlOutput out(tamarak::XmlOutput::ToMemory{});
  LsdFile::WriteDocument(save, out);
  return out.Text();
}

std::unique_ptr<Save> LoadXml(const std::string& text, bool& well_formed) {
  tamarak::XmlInput in(tamarak::XmlInput::FromMemory{}, text);
  return LsdFile::ReadDocument(in, &well_formed);
}

// Writing refuses event commands with code 0 (they would end their list);
// a binary save can hold them, since reading stops only at a 0 byte.
bool Unwritable(const LcfError& error) { return std::string(error.what()).find("code 0") != std::string::npos; }

}  // namespace

std::string CheckLoadBinary(const uint8_t* data, size_t size) {
  try {
    LoadBinary(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const LcfError&) {
    // A damaged save is rejected: that is the sound outcome.
  }
  return "";
}

std::string CheckLoadDocument(const uint8_t* data, size_t size) {
  bool well_formed = false;
  auto save = LoadXml(std::string(reinterpret_cast<const char*>(data), size), well_formed);
  if (!save) return "a document in memory gave no save";
  return "";
}

namespace {
std::string RoundTrip(const std::string& input, const char* encoding) {
  std::unique_ptr<Save> first;
  bool irregular = false;
  try {
    first = LoadBinary(input, encoding, &irregular);
  } catch (const LcfError&) {
    return "";
  }
  if (!first) return "";
  std::string binary;
  try {
    binary = BinaryOf(*first, encoding);
  } catch (const LcfError& error) {
    return Unwritable(error) ? "" : std::string("a loaded save could not be written: ") + error.what();
  }
  if (!irregular && binary != input) return "a loaded save written again differs from the bytes it was read from";
  std::unique_ptr<Save> second;
  try {
    second = LoadBinary(binary, encoding);
  } catch (const LcfError& error) {
    return std::string("written bytes do not load: ") + error.what();
  }
  if (!second || BinaryOf(*second, encoding) != binary) return "written bytes load to a different save";

  std::string xml = XmlOf(*first);
  bool well_formed = false;
  auto from_xml = LoadXml(xml, well_formed);
  if (!well_formed) return "the written document is not well-formed";
  if (XmlOf(*from_xml) != xml) return "the document reads back to a different save";
  if (BinaryOf(*from_xml, encoding) != binary) return "the save differs after a trip through the document";
  return "";
}
}  // namespace

std::string CheckRoundTrip(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  for (const char* encoding : kEncodings) {
    std::string problem = RoundTrip(input, encoding);
    if (!problem.empty()) return problem + " (code page " + encoding + ")";
  }
  return "";
}

}  // namespace fuzz
