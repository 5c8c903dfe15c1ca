// The file operations of files.h, written once for every file kind over
// its row in the table of kinds (file_kinds.h), its RootFormat (the binary
// body) and its root record's type in the record model (the document). The
// source of a kind defines RootFormat<Root>, includes this header and
// instantiates the operations with TAMARAK_FILE_OPERATIONS(template, Root).
#pragma once

#include <functional>
#include <string>

#include "files/document_form.h"
#include "files/file_kinds.h"
#include "files/root_format.h"
#include "streams/input_stream.h"
#include "records/record_codec.h"
#include "tamarak/record_model.h"
#include "tamarak/rpg_map_tree.h"
#include "streams/output_stream.h"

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

// The document operations, written once over the root record's type in
// the record model; the form (document_form.h) does the rest. The record
// is reset by the caller.
Result ReadDocumentNamed(DocumentSource source, const FileKindFacts& facts, const ValueType& type, void* record,
                         const Options& options);
Result WriteDocumentText(const FileKindFacts& facts, const ValueType& type, const void* record, std::string& text,
                         const Options& options);
Result SaveDocumentFile(const std::string& path, const FileKindFacts& facts, const ValueType& type,
                        const void* record, const Options& options);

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
  // A caller writing again and again has room for about as much already;
  // a write that fails leaves `bytes` empty, part of it written over.
  stream.TakeRoom(bytes);
  try {
    file_operations::WriteBinaryTo(root, stream, options);
  } catch (const LcfError& error) {
    return file_operations::CannotWrite("(memory)", error.what());
  }
  file_operations::ReportReplacements(stream, "(memory)", options);
  stream.TakeBytes(bytes);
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
  out = Root();
  DocumentSource source;
  source.text = text;
  return file_operations::ReadDocumentNamed(source, FactsOf<Root>(), RootType<Root>(), &out, options);
}

template <class Root>
Result LoadDocument(const std::string& path, Root& out, const Options& options) {
  DocumentSource source;
  Result result = file_operations::OpenDocument(path, source.file, FactsOf<Root>().missing);
  if (!result) return result;
  source.name = path;
  out = Root();
  return file_operations::ReadDocumentNamed(source, FactsOf<Root>(), RootType<Root>(), &out, options);
}

template <class Root>
Result WriteDocument(const Root& root, std::string& text, const Options& options) {
  return file_operations::WriteDocumentText(FactsOf<Root>(), RootType<Root>(), &root, text, options);
}

template <class Root>
Result SaveDocument(const std::string& path, const Root& root, const Options& options) {
  return file_operations::SaveDocumentFile(path, FactsOf<Root>(), RootType<Root>(), &root, options);
}

}  // namespace tamarak
