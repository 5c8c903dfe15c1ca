#include "fuzz_checks.h"

#include "tamarak/files.h"
#include "tables/table_records.h"

namespace fuzz {

namespace {

using tamarak::FileKind;
using tamarak::Options;
using tamarak::Result;

// The default code page, which maps every byte, and a multi-byte one whose
// user-defined characters land among the private-use characters that the
// document uses for control bytes.
const char* const kEncodings[] = {"1252", "932"};

// Diagnostics are expected on hostile input; only the outcome matters.
class Silent : public tamarak::DiagnosticSink {
 public:
  void Report(const tamarak::Diagnostic&) override {}
};

Options Quiet(const char* encoding) {
  static Silent silent;
  Options options;
  options.encoding = encoding;
  options.diagnostics = &silent;
  return options;
}

template <class R>
struct Kind {
  using Root = R;
};

// Calls `check` with the Kind of `kind`.
template <class Check>
std::string ForKind(FileKind kind, Check check) {
  switch (kind) {
    case FileKind::kSave: return check(Kind<tamarak::Save>{});
    case FileKind::kDatabase: return check(Kind<tamarak::Database>{});
    case FileKind::kMap: return check(Kind<tamarak::Map>{});
    case FileKind::kMapTree: return check(Kind<tamarak::TreeMap>{});
  }
  return "";
}

const FileKind kKinds[] = {FileKind::kSave, FileKind::kDatabase, FileKind::kMap, FileKind::kMapTree};

// Runs `check` for the kind the input names by its header or document
// root; input that names none is tried as every kind, so that mutations
// of the header itself are read too.
template <class Check>
std::string ForInputKinds(const std::string& input, Check check) {
  FileKind kind;
  bool is_document = false;
  if (tamarak::DetectKind(input, kind, is_document)) return ForKind(kind, check);
  for (FileKind each : kKinds) {
    std::string problem = ForKind(each, check);
    if (!problem.empty()) return problem;
  }
  return "";
}

std::string Text(const uint8_t* data, size_t size) { return std::string(reinterpret_cast<const char*>(data), size); }

// Writing refuses event commands with code 0 (they would end their list);
// a binary file can hold them, since reading stops only at a 0 byte.
bool Unwritable(const Result& result) { return result.message.find("code 0") != std::string::npos; }

// A NaN keeps its sign but not its payload bits in the document text (a
// binary file's NaN keeps them in its stored bytes).
bool HasNan(const std::string& xml) {
  return xml.find(">nan<") != std::string::npos || xml.find(">-nan<") != std::string::npos;
}

std::string Named(const char* property, const Result& result) { return std::string(property) + ": " + result.message; }

template <class Root>
std::string BinaryRoundTrip(const std::string& input, const char* encoding) {
  Options options = Quiet(encoding);
  Root first;
  Result read = tamarak::ReadBinary(input, first, options);
  if (!read) return "";
  std::string binary;
  Result written = tamarak::WriteBinary(first, binary, options);
  if (!written) return Unwritable(written) ? "" : Named("a loaded file could not be written", written);
  if (!read.irregular && binary != input) return "a loaded file written again differs from the bytes it was read from";
  Root second;
  Result reread = tamarak::ReadBinary(binary, second, options);
  if (!reread) return Named("written bytes do not load", reread);
  std::string again;
  if (!tamarak::WriteBinary(second, again, options) || again != binary) return "written bytes load to a different record";

  std::string xml;
  // A file whose document would pass a bound of reading is not unpacked.
  if (!tamarak::WriteDocument(first, xml, options)) return "";
  Root from_xml;
  Result read_xml = tamarak::ReadDocument(xml, from_xml, options);
  if (!read_xml) return Named("the written document does not read back", read_xml);
  std::string xml_again;
  (void)tamarak::WriteDocument(from_xml, xml_again, options);  // a failed write differs below
  if (xml_again != xml) return "the document reads back to a different record";
  std::string from_xml_binary;
  if (!tamarak::WriteBinary(from_xml, from_xml_binary, options)) return "the document's record could not be written";
  if (from_xml_binary != binary) return "the record differs after a trip through the document";
  return "";
}

// A document that reads without problems is written as a document that
// reads to the same record.
template <class Root>
std::string DocumentRoundTrip(const std::string& input) {
  Options options = Quiet("1252");
  Root first;
  if (!tamarak::ReadDocument(input, first, options)) return "";
  std::string xml;
  (void)tamarak::WriteDocument(first, xml, options);  // an empty document does not read back below
  Root second;
  Result reread = tamarak::ReadDocument(xml, second, options);
  if (!reread) return Named("the document written from a sound one does not read back", reread);
  std::string again;
  (void)tamarak::WriteDocument(second, again, options);  // a failed write differs below
  if (again != xml && !HasNan(xml)) return "a sound document reads back to a different record once written";
  return "";
}

}  // namespace

std::string CheckLoadBinary(const uint8_t* data, size_t size) {
  std::string input = Text(data, size);
  return ForInputKinds(input, [&](auto kind) {
    typename decltype(kind)::Root root;
    (void)tamarak::ReadBinary(input, root, Quiet("1252"));  // any input may fail: only a crash is a finding
    return std::string();
  });
}

std::string CheckLoadDocument(const uint8_t* data, size_t size) {
  std::string input = Text(data, size);
  return ForInputKinds(input, [&](auto kind) { return DocumentRoundTrip<typename decltype(kind)::Root>(input); });
}

std::string CheckRoundTrip(const uint8_t* data, size_t size) {
  std::string input = Text(data, size);
  for (const char* encoding : kEncodings) {
    std::string problem = ForInputKinds(
        input, [&](auto kind) { return BinaryRoundTrip<typename decltype(kind)::Root>(input, encoding); });
    if (!problem.empty()) return problem + " (code page " + encoding + ")";
  }
  return "";
}

}  // namespace fuzz
