#include "fuzz_checks.h"

#include "tamarak/files.h"
#include "tamarak/rpg_save.h"

namespace fuzz {

namespace {

using tamarak::Options;
using tamarak::Result;
using tamarak::Save;
using tamarak::Status;

// The default code page, which maps every byte, and a multi-byte one whose
// user-defined characters land among the private-use characters that the
// document uses for control bytes.
const char* const kEncodings[] = {"1252", "932"};

// Diagnostics are part of what is checked only through the results.
class NoDiagnostics : public tamarak::DiagnosticSink {
 public:
  void Report(const tamarak::Diagnostic&) override {}
};

Options OptionsFor(const char* encoding, NoDiagnostics& sink) {
  Options options;
  options.encoding = encoding;
  options.diagnostics = &sink;
  return options;
}

std::string Input(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// A binary input that does not load is sound when it is refused as no save
// or as damaged; any other failure is not.
bool SoundRefusal(const Result& result) {
  return result.status == Status::kWrongKind || result.status == Status::kDamaged;
}

std::string Unexpected(const char* what, const Result& result) {
  return std::string(what) + " (" + tamarak::StatusName(result.status) + "): " + result.message;
}

}  // namespace

std::string CheckLoadBinary(const uint8_t* data, size_t size) {
  NoDiagnostics sink;
  Save save;
  Result result = tamarak::ReadBinary(Input(data, size), save, OptionsFor("1252", sink));
  return result.ok() || SoundRefusal(result) ? "" : Unexpected("a binary load failed oddly", result);
}

// A document reads, or is not well-formed, holds no save, or has problems:
// each said by its status, and the record is read as far as it goes.
std::string CheckLoadDocument(const uint8_t* data, size_t size) {
  NoDiagnostics sink;
  Save save;
  Result result = tamarak::ReadDocument(Input(data, size), save, OptionsFor("1252", sink));
  switch (result.status) {
    case Status::kOk:
    case Status::kNotWellFormed:
    case Status::kNoRecord:
      return "";
    case Status::kProblems:
      return result.problems > 0 ? "" : "problems reported without a count";
    default:
      return Unexpected("a document load failed oddly", result);
  }
}

namespace {
std::string RoundTrip(const std::string& input, const char* encoding) {
  NoDiagnostics sink;
  const Options options = OptionsFor(encoding, sink);
  Save first;
  Result result = tamarak::ReadBinary(input, first, options);
  if (!result) return SoundRefusal(result) ? "" : Unexpected("a binary load failed oddly", result);
  std::string binary;
  result = tamarak::WriteBinary(first, binary, options);
  // A binary save can hold an event command with code 0, since reading
  // stops only at a 0 byte; writing refuses it, as it would end its list.
  // In memory nothing else can keep a record from being written.
  if (result.status == Status::kCannotWrite) return "";
  if (!result) return Unexpected("a loaded save could not be written", result);
  Save second;
  result = tamarak::ReadBinary(binary, second, options);
  if (!result) return Unexpected("written bytes do not load", result);
  std::string again;
  tamarak::WriteBinary(second, again, options);
  if (again != binary) return "written bytes load to a different save";

  std::string xml;
  tamarak::WriteDocument(first, xml, options);
  Save from_xml;
  result = tamarak::ReadDocument(xml, from_xml, options);
  if (!result) return Unexpected("the written document does not read back cleanly", result);
  std::string xml_again;
  tamarak::WriteDocument(from_xml, xml_again, options);
  if (xml_again != xml) return "the document reads back to a different save";
  // A NaN keeps its sign but not its payload bits in the document.
  bool has_nan = xml.find(">nan<") != std::string::npos || xml.find(">-nan<") != std::string::npos;
  std::string from_xml_binary;
  tamarak::WriteBinary(from_xml, from_xml_binary, options);
  if (!has_nan && from_xml_binary != binary) return "the save differs after a trip through the document";
  return "";
}
}  // namespace

std::string CheckRoundTrip(const uint8_t* data, size_t size) {
  std::string input = Input(data, size);
  for (const char* encoding : kEncodings) {
    std::string problem = RoundTrip(input, encoding);
    if (!problem.empty()) return problem + " (code page " + encoding + ")";
  }
  return "";
}

}  // namespace fuzz
