// The parts of the file operations that every file kind shares.
#include "files/file_operations.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/file_system.h"
#include "tamarak/file_access.h"
#include "text/format_text.h"
#include "text/text_encoding.h"
#include "xml/xml_document.h"

namespace tamarak {
namespace file_operations {

std::string Message(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::string text = FormatText(format, args);
  va_end(args);
  return text;
}

Result Failure(Status status, std::string message) {
  Result result;
  result.status = status;
  result.message = std::move(message);
  return result;
}

DiagnosticSink& SinkOf(const Options& options, DiagnosticSink& fallback) {
  return options.diagnostics ? *options.diagnostics : fallback;
}

Result CheckCodePage(const Options& options) { return options.encoding.Check(); }

// A document records the number actually used, so that it says the same
// wherever it is read: the default code page by its number.
std::string CodePageNumber(const CodePage& encoding) { return std::to_string(encoding.Number()); }

bool ReadHeader(LcfInputStream& stream, const char* header) {
  std::string text;
  try {
    int32_t length = stream.ReadInt();
    if (length == static_cast<int32_t>(std::strlen(header))) stream.ReadString(static_cast<uint32_t>(length), text);
  } catch (const LcfError&) {
    return false;  // too short to hold the header
  }
  return text == header;
}

void WriteHeader(LcfOutputStream& stream, const char* header) {
  stream.WriteInt(static_cast<int32_t>(std::strlen(header)));
  stream.WriteString(header);
}

namespace {

// A missing file gets the kind's own message; any other cause is said as
// the file layer words it ("Couldn't read Save01.lsd: permission denied.").
Result OpenFailure(Result cause, const std::string& path, const char* missing) {
  if (cause.status == Status::kMissing) cause.message = Message(missing, path.c_str());
  return cause;
}

}  // namespace

Result ReadInput(const std::string& path, std::string& bytes, const char* missing) {
  Result result = ReadWholeFile(path, kMaxBinaryFileSize, bytes);
  return result ? result : OpenFailure(result, path, missing);
}

Result OpenDocument(const std::string& path, std::FILE*& stream, const char* missing) {
  Result result = OpenInputFile(path, kMaxDocumentFileSize, stream);
  return result ? result : OpenFailure(result, path, missing);
}

Result CannotWrite(const std::string& name, const std::string& why) {
  return Failure(Status::kCannotWrite, Message("Couldn't write %s: %s.\n", name.c_str(), why.c_str()));
}

Result WriteReplacing(const std::string& path, const Options& options, const char* cannot_open,
                      const std::function<Result(const std::string& temp)>& write) {
  ReplacementRules rules;
  rules.guarded = options.guard_writes;
  ReplacementFile file(path, rules);
  // The replacement's own words name the cause (a missing or read-only
  // folder, a full disk) in place of the kind's general message.
  if (!file.Ok())
    return file.Error().empty() ? Failure(Status::kCannotWrite, Message(cannot_open, path.c_str()))
                                : CannotWrite(path, file.Error());
  Result result = write(file.TempPath());
  if (!result) return result;
  if (!file.Commit())
    return CannotWrite(path, file.Error());
  return result;
}

void ReportReplacements(const LcfOutputStream& stream, const std::string& name, const Options& options) {
  if (stream.Replacements() == 0) return;
  StderrDiagnostics standard_error;
  Diagnostic warning;
  warning.file = name;
  int count = stream.Replacements();
  warning.text = Message("%d character%s that code page %s lacks %s written as '?' (the first in %s)", count,
                         count == 1 ? "" : "s", CodePageNumber(options.encoding).c_str(), count == 1 ? "was" : "were",
                         stream.FirstReplacementField().c_str());
  SinkOf(options, standard_error).Report(warning);
}

namespace {

// Whether `element` is the document element of a file kind: met in place
// of the one expected, the document is another kind's.
bool IsDocumentRoot(const char* element) {
  FileKind kind;
  return KindOfDocumentElement(element, kind);
}

// The message for what reading the document found; none when it was read
// whole and without problems.
Result DocumentResult(const DocumentForm& form, const DocumentFindings& found, const std::string& name,
                      const FileKindFacts& facts) {
  Result result;
  result.problems = found.problems;
  result.encoding = found.encoding;
  const char* file = name.c_str();
  FileKind other_kind = facts.kind;
  if (found.well_formed && KindOfDocumentElement(found.other_root, other_kind)) {
    result.status = Status::kWrongKind;
    result.message = Message("%s is the document of a %s, not of a %s; tamarak pack turns it into its %s file.\n",
                             file, FileKindName(other_kind), facts.name, FileKindName(other_kind));
  } else if (found.refused) {
    // The problem reported says which bound; what was read is not used.
    result.status = Status::kTooLarge;
    result.line = found.error_line;
    result.message =
        Message("%s holds far more than any real document (line %d), so it was not read.\n", file, result.line);
  } else if (!found.well_formed && found.error_line == 0) {
    result.status = Status::kUnreadable;
    result.message = Message("Couldn't read %s to its end.\n", file);
  } else if (!found.well_formed && found.not_utf8) {
    result.status = Status::kNotWellFormed;
    result.line = found.error_line;
    result.message = Message(
        "%s is not UTF-8 text at line %d; documents are UTF-8: save it as UTF-8 in your editor.\n", file, result.line);
  } else if (!found.well_formed) {
    result.status = Status::kNotWellFormed;
    result.line = found.error_line;
    result.message = Message("%s is not well-formed %s (line %d).\n", file, form.Name(), result.line);
  } else if (!found.found) {
    result.status = Status::kNoRecord;
    result.message = Message(facts.no_record, file);
  } else if (result.problems > 0) {
    result.status = Status::kProblems;
    result.message = Message("%s has %d problem%s.\n", file, result.problems, result.problems == 1 ? "" : "s");
  }
  return result;
}

}  // namespace

Result ReadDocumentNamed(DocumentSource source, const FileKindFacts& facts, const ValueType& type, void* record,
                         const Options& options) {
  const std::string name = source.name;
  const DocumentForm& form = XmlDocumentForm();
  const DocumentFindings found =
      form.Read(std::move(source), {facts.document_root, &type}, record, &IsDocumentRoot, options);
  return DocumentResult(form, found, name, facts);
}

Result WriteDocumentText(const FileKindFacts& facts, const ValueType& type, const void* record, std::string& text,
                         const Options& options) {
  if (Result checked = CheckCodePage(options); !checked) return checked;
  const DocumentWritten written =
      XmlDocumentForm().WriteText({facts.document_root, &type}, record, CodePageNumber(options.encoding), text);
  if (written.outcome != DocumentWritten::Outcome::kWritten) return CannotWrite("(memory)", written.why);
  return Result();
}

Result SaveDocumentFile(const std::string& path, const FileKindFacts& facts, const ValueType& type,
                        const void* record, const Options& options) {
  if (Result checked = CheckCodePage(options); !checked) return checked;
  return WriteReplacing(path, options, facts.missing, [&](const std::string& temp) {
    const DocumentWritten written =
        XmlDocumentForm().WriteFile({facts.document_root, &type}, record, CodePageNumber(options.encoding), temp);
    if (written.outcome == DocumentWritten::Outcome::kNotOpened)
      return Failure(Status::kCannotWrite, Message(facts.missing, path.c_str()));
    if (written.outcome == DocumentWritten::Outcome::kFailed) return CannotWrite(path, written.why);
    return Result();
  });
}

}  // namespace file_operations
}  // namespace tamarak
