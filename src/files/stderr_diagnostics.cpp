// The default diagnostics sink, the one place where the library writes to
// a stream of its own accord: every other part reports through a sink.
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

}  // namespace tamarak
