// The default diagnostics sink and the default printer of the save's field
// trace: the one place where the library writes to a stream of its own
// accord; every other part reports through a sink or a callback.
#include <cstdio>
#include <string>

#include "tamarak/result.h"

namespace tamarak {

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

// For the callers that ask for Options::trace without a callback of their
// own: each field on a line of its own on standard output.
void PrintFieldTrace(const char* field, bool left_out) {
  std::printf("\n%s%s", field, left_out ? " -> default" : "");
}

}  // namespace tamarak
