// The file operations of files.h, written once for every file kind over
// its row in the table of kinds (file_kinds.h) and its RootFormat. The
// source of a kind defines RootFormat<Root>, includes this header and
// instantiates the operations with TAMARAK_FILE_OPERATIONS(template, Root).
#pragma once

#include <functional>
#include <string>

#include "files/file_kinds.h"
#include "files/root_format.h"
#include "streams/input_stream.h"
#include "records/record_codec.h"
#include "tamarak/rpg_map_tree.h"
#include "streams/output_stream.h"
#include "xml/xml_reader.h"
#include "xml/xml_writer.h"

namespace tamarak {
namespace file_operations {

// The parts that do not depend on the kind (file_operations.cpp).

// printf-style formatting of a message of any length.
std::string Message(const char* format, ...) __attribute__((format(printf, 1, 2)));
Result Failure(Status status, std::string message);
// kCannotWrite: "Couldn't write NAME: WHY." ("(memory)" for a write to memory).
Result CannotWrite(const std::string& name, const std::string& why);
// The sink of the options, or `fallback` (standard error) when they name none.
DiagnosticSink& SinkOf(const Options& options, DiagnosticSink& fallback);
// kUnsupportedCodePage when the options' code page cannot be converted or
// names none; a document records it, so its writes check it too.
Result CheckCodePage(const Options& options);
// The code page number a document records: "1252" for the default.
std::string CodePageNumber(const CodePage& encoding);
// Reads the header of `header` text; false when the bytes start otherwise.
bool ReadHeader(LcfInputStream& stream, const char* header);
void WriteHeader(LcfOutputStream& stream, const char* header);
// Reads the whole file; `missing` is the kind's message for a file that
// does not exist.
Result ReadInput(const std::string& path, std::string& bytes, const char* missing);
// Opens the document for reading, after the same checks.
Result OpenDocument(const std::string& path, std::FILE*& stream, const char* missing);
// Writes a new file through `write` (given the temporary path) and puts it
// in place of `path` only when that succeeded; `cannot_open` is the
// kind's message for a file that cannot be created. The options say
// which rules the replacement follows (Options::guard_writes).
Result WriteReplacing(const std::string& path, const Options& options, const char* cannot_open,
                      const std::function<Result(const std::string& temp)>& write);
// One warning for the characters that the code page lacked.
void ReportReplacements(const LcfOutputStream& stream, const std::string& name, const Options& options);

// Serves the document element: checks its name, notes the code page it
// records, and hands its content to `begin`, which installs the handler of
// the root record. The document of another kind is not read at all: its
// kind goes to `other_kind` (with `other` set), for one message in place
// of a problem for each of its elements.
class DocumentRootXmlHandler : public XmlHandler {
 public:
  DocumentRootXmlHandler(const char* expected, std::string& encoding, std::function<void(XmlInput&)> begin,
                         bool& other, FileKind& other_kind)
      : expected_(expected), encoding_(encoding), begin_(std::move(begin)), other_(other), other_kind_(other_kind) {}
  void StartElement(XmlInput& reader, const char* name, const char** attributes) override;

 private:
  const char* expected_;
  std::string& encoding_;
  std::function<void(XmlInput&)> begin_;
  bool& other_;
  FileKind& other_kind_;
};

// The first rule between fields (record_agreements.h) that the records of
// a file break; empty when they keep them all.
template <class Root>
std::string RootDisagreement(const Root& root) {
  if constexpr (std::is_same<Root, TreeMap>::value) {
    std::string why = RecordsDisagreement(root.maps);
    return why.empty() ? StructInfo<PartyVehicleLocations>::Disagreement(root.start) : why;
  } else {
    return StructInfo<Root>::Disagreement(root);
  }
}

// The kind's own parts.

template <class Root>
Result ReadBinaryNamed(std::string_view bytes, const std::string& name, Root& out, const Options& options) {
  using Kind = RootFormat<Root>;
  const FileKindFacts& facts = FactsOf<Root>();
  Result result = CheckCodePage(options);
  if (!result) return result;
  StderrDiagnostics standard_error;
  LcfInputStream stream(LcfInputStream::Viewing{}, bytes, options.encoding.Name());
  stream.SetDiagnostics(&SinkOf(options, standard_error), name);
  if (!ReadHeader(stream, facts.header))
    return Failure(Status::kWrongKind, file_operations::Message(facts.wrong_kind, name.c_str()));
  out = Root();
  try {
    Kind::ReadBody(out, stream);
  } catch (const LcfError& error) {
    result = Failure(Status::kDamaged, file_operations::Message("%s is damaged at byte %d (%s).\n", name.c_str(),
                                                                 stream.Tell(), error.what()));
    result.offset = stream.Tell();
    return result;
  }
  // The game engine keeps these counts equal to their lists, so a file that
  // does not may be damaged; it still converts as it was stored (its
  // document marks the record, which then packs to the same bytes).
  const std::string disagreement = RootDisagreement(out);
  if (!disagreement.empty())
    stream.Warn(disagreement + "; the game engine keeps these equal, so the file may be damaged. It was read as " +
                "stored; its document keeps the values and says unequal=\"kept\" on the record");
  result.non_ascii_text = stream.NonAsciiText();
  result.irregular = stream.Irregular();
  return result;
}

// Header and body; throws LcfError when the record cannot be written.
template <class Root>
void WriteBinaryTo(const Root& root, LcfOutputStream& stream, const Options& options) {
  WriteHeader(stream, FactsOf<Root>().header);
  RootFormat<Root>::WriteBody(root, stream, options);
}

template <class Root>
Result ReadDocumentFrom(XmlInput& in, const std::string& name, Root& out, const Options& options) {
  using Kind = RootFormat<Root>;
  const FileKindFacts& facts = FactsOf<Root>();
  out = Root();
  in.LimitProblemsReported(options.max_problems_reported);
  Result result;
  bool found = false;
  bool other = false;
  FileKind other_kind = facts.kind;
  auto begin = [&out, &found](XmlInput& reader) { Kind::BeginXml(out, reader, &found); };
  in.InstallHandler(new DocumentRootXmlHandler(facts.document_root, result.encoding, begin, other, other_kind));
  bool well_formed = in.Parse();
  result.problems = in.Problems();
  const char* file = name.c_str();
  if (other && well_formed) {
    result.status = Status::kWrongKind;
    result.message = file_operations::Message(
        "%s is the document of a %s, not of a %s; tamarak pack turns it into its %s file.\n", file,
        FileKindName(other_kind), facts.name, FileKindName(other_kind));
  } else if (in.Refused()) {
    // The problem reported says which bound; what was read is not used.
    result.status = Status::kTooLarge;
    result.line = in.ErrorLine();
    result.message = file_operations::Message(
        "%s holds far more than any real document (line %d), so it was not read.\n", file, result.line);
  } else if (!well_formed && in.ErrorLine() == 0) {
    result.status = Status::kUnreadable;
    result.message = file_operations::Message("Couldn't read %s to its end.\n", file);
  } else if (!well_formed && in.NotUtf8()) {
    result.status = Status::kNotWellFormed;
    result.line = in.ErrorLine();
    result.message = file_operations::Message(
        "%s is not UTF-8 text at line %d; documents are UTF-8: save it as UTF-8 in your editor.\n", file, result.line);
  } else if (!well_formed) {
    result.status = Status::kNotWellFormed;
    result.line = in.ErrorLine();
    result.message = file_operations::Message("%s is not well-formed XML (line %d).\n", file, result.line);
  } else if (!found) {
    result.status = Status::kNoRecord;
    result.message = file_operations::Message(facts.no_record, file);
  } else if (result.problems > 0) {
    result.status = Status::kProblems;
    result.message = file_operations::Message("%s has %d problem%s.\n", file, result.problems,
                                             result.problems == 1 ? "" : "s");
  }
  return result;
}

template <class Root>
void WriteDocumentTo(const Root& root, XmlOutput& out, const Options& options) {
  const char* element = FactsOf<Root>().document_root;
  out.BeginElement(element, "encoding", CodePageNumber(options.encoding));
  RootFormat<Root>::WriteXml(root, out);
  out.EndElement(element);
}

}  // namespace file_operations

template <class Root>
Result ReadBinary(std::string_view bytes, Root& out, const Options& options) {
  return file_operations::ReadBinaryNamed(bytes, "(memory)", out, options);
}

template <class Root>
Result LoadBinary(const std::string& path, Root& out, const Options& options) {
  std::string bytes;
  Result result = file_operations::ReadInput(path, bytes, FactsOf<Root>().missing);
  if (!result) return result;
  return file_operations::ReadBinaryNamed(bytes, path, out, options);
}

template <class Root>
Result WriteBinary(const Root& root, std::string& bytes, const Options& options) {
  Result result = file_operations::CheckCodePage(options);
  if (!result) return result;
  LcfOutputStream stream(LcfOutputStream::ToMemory{}, options.encoding.Name());
  try {
    file_operations::WriteBinaryTo(root, stream, options);
  } catch (const LcfError& error) {
    return file_operations::CannotWrite("(memory)", error.what());
  }
  file_operations::ReportReplacements(stream, "(memory)", options);
  bytes = stream.Bytes();
  return result;
}

template <class Root>
Result SaveBinary(const std::string& path, const Root& root, const Options& options) {
  Result result = file_operations::CheckCodePage(options);
  if (!result) return result;
  const char* missing = FactsOf<Root>().missing;
  return file_operations::WriteReplacing(path, options, missing, [&](const std::string& temp) {
    LcfOutputStream stream(temp, options.encoding.Name());
    if (!stream.IsOk())
      return file_operations::Failure(Status::kCannotWrite, file_operations::Message(missing, path.c_str()));
    try {
      file_operations::WriteBinaryTo(root, stream, options);
      stream.Close();
    } catch (const LcfError& error) {
      return file_operations::CannotWrite(path, error.what());
    }
    file_operations::ReportReplacements(stream, path, options);
    return Result();
  });
}

template <class Root>
Result ReadDocument(std::string_view text, Root& out, const Options& options) {
  XmlInput in(XmlInput::Viewing{}, text, options.diagnostics);
  return file_operations::ReadDocumentFrom(in, "(memory)", out, options);
}

template <class Root>
Result LoadDocument(const std::string& path, Root& out, const Options& options) {
  std::FILE* stream = nullptr;
  Result result = file_operations::OpenDocument(path, stream, FactsOf<Root>().missing);
  if (!result) return result;
  XmlInput in(stream, path, options.diagnostics);
  return file_operations::ReadDocumentFrom(in, path, out, options);
}

template <class Root>
Result WriteDocument(const Root& root, std::string& text, const Options& options) {
  if (Result checked = file_operations::CheckCodePage(options); !checked) return checked;
  XmlOutput out(XmlOutput::ToMemory{});
  try {
    file_operations::WriteDocumentTo(root, out, options);
  } catch (const LcfError& error) {
    return file_operations::CannotWrite("(memory)", error.what());
  }
  text = out.Text();
  return Result();
}

template <class Root>
Result SaveDocument(const std::string& path, const Root& root, const Options& options) {
  if (Result checked = file_operations::CheckCodePage(options); !checked) return checked;
  const char* missing = FactsOf<Root>().missing;
  return file_operations::WriteReplacing(path, options, missing, [&](const std::string& temp) {
    XmlOutput out(temp);
    if (!out.IsOk())
      return file_operations::Failure(Status::kCannotWrite, file_operations::Message(missing, path.c_str()));
    try {
      file_operations::WriteDocumentTo(root, out, options);
    } catch (const LcfError& error) {
      return file_operations::CannotWrite(path, error.what());
    }
    if (!out.Close())
      return file_operations::CannotWrite(path, out.Error());
    return Result();
  });
}

}  // namespace tamarak
