// Status names and the default diagnostics sink.
#include "tamarak/result.h"

#include <cstdio>

namespace tamarak {

const char* StatusName(Status status) {
  switch (status) {
    case Status::kOk: return "ok";
    case Status::kMissing: return "missing";
    case Status::kUnreadable: return "unreadable";
    case Status::kNotRegularFile: return "not a regular file";
    case Status::kTooLarge: return "too large";
    case Status::kWrongKind: return "not this kind of file";
    case Status::kDamaged: return "damaged";
    case Status::kNotWellFormed: return "not well-formed";
    case Status::kNoRecord: return "no record";
    case Status::kProblems: return "problems";
    case Status::kUnsupportedCodePage: return "unsupported code page";
    case Status::kCannotWrite: return "cannot write";
  }
  return "unknown";
}

// One line, written at once, so that lines of two threads reporting at the
// same time do not interleave within a line.
void StderrDiagnostics::Report(const Diagnostic& diagnostic) {
  std::string line;
  if (name_files_ && !diagnostic.file.empty()) line += diagnostic.file + ": ";
  if (diagnostic.line > 0) {
    line += "line " + std::to_string(diagnostic.line);
    if (diagnostic.column > 0) line += ", column " + std::to_string(diagnostic.column);
    line += ": ";
  }
  if (diagnostic.severity == Diagnostic::Severity::kWarning) line += "Warning: ";
  line += diagnostic.text;
  line += '\n';
  std::fputs(line.c_str(), stderr);
}

void PrintFieldTrace(const char* field, bool left_out) {
  std::printf("\n%s%s", field, left_out ? " -> default" : "");
}

}  // namespace tamarak
