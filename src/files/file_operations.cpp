// The parts of the file operations that every file kind shares.
#include "files/file_operations.h"

#include <cerrno>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/file_system.h"
#include "text/format_text.h"
#include "tamarak/file_access.h"
#include "text/text_encoding.h"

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

void DocumentRootXmlHandler::StartElement(XmlInput& reader, const char* name, const char** attributes) {
  bool is_document = false;
  if (std::strcmp(name, expected_) != 0 && DetectKind("<" + std::string(name) + ">", other_kind_, is_document) &&
      is_document) {
    // Its content is left unread: a handler for none of it.
    other_ = true;
    reader.InstallHandler(nullptr);
    return;
  }
  if (std::strcmp(name, expected_) != 0) reader.Error("Expecting %s but got %s", expected_, name);
  for (const char** attribute = attributes; attribute && attribute[0] && attribute[1]; attribute += 2)
    if (std::strcmp(attribute[0], "encoding") == 0) encoding_ = attribute[1];
  begin_(reader);
}

}  // namespace file_operations
}  // namespace tamarak
