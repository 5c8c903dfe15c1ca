// Everything tamarak says on standard error while files are converted by
// several threads: whole lines that never interleave, the progress line on
// a terminal, and diagnostics that name their file.
#pragma once

#include <mutex>
#include <string>

#include "tamarak/result.h"

class Messages {
 public:
  // `progress` shows the progress line (when standard error is a
  // terminal); `name_files` starts each diagnostic with its file's name.
  Messages(bool progress, bool name_files) : progress_(progress), name_files_(name_files) {}

  // One or more whole lines, each ended by '\n'.
  void Lines(const std::string& text);
  // "[120/1239] Map0120.lmu" in place of the previous progress line.
  void Progress(size_t done, size_t total, const std::string& name);
  // Removes the progress line before the summary.
  void EndProgress();

  bool name_files() const { return name_files_; }

 private:
  void ClearProgress();

  std::mutex mutex_;
  bool progress_;
  bool name_files_;
  size_t progress_width_ = 0;
};

// The sink of one conversion: its diagnostics as lines of `messages`.
class FileDiagnostics : public tamarak::DiagnosticSink {
 public:
  FileDiagnostics(Messages& messages, const std::string& file) : messages_(messages), file_(file) {}
  void Report(const tamarak::Diagnostic& diagnostic) override;

 private:
  Messages& messages_;
  std::string file_;
};
