/*
 * Writes to standard error under one mutex. Each writer first blanks the progress line, whose
 * width is kept between calls, so new text starts on an empty line.
 */
#include "messages.h"

#include <cstdio>

// The caller must already hold the mutex, which is not recursive: locking it again here would
// deadlock.
void Messages::ClearProgress() {
  if (progress_width_ == 0) return;
  // Spaces rather than an escape sequence, which not every console knows.
  std::fprintf(stderr, "\r%*s\r", static_cast<int>(progress_width_), "");
  progress_width_ = 0;
}

void Messages::Lines(const std::string& text) {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearProgress();
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

void Messages::Progress(size_t done, size_t total, const std::string& name) {
  if (!progress_) return;
  std::lock_guard<std::mutex> lock(mutex_);
  ClearProgress();
  std::string line = "[" + std::to_string(done) + "/" + std::to_string(total) + "] " + name;
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
  progress_width_ = line.size();
}

void Messages::EndProgress() {
  std::lock_guard<std::mutex> lock(mutex_);
  ClearProgress();
  std::fflush(stderr);
}

void FileDiagnostics::Report(const tamarak::Diagnostic& diagnostic) {
  std::string line;
  if (messages_.name_files()) line = file_ + ": ";
  if (diagnostic.line > 0) line += "line " + std::to_string(diagnostic.line) + ": ";
  line += diagnostic.text + "\n";
  messages_.Lines(line);
}
