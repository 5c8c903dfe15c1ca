// Replacing a file safely: write a temporary file beside it, then rename it
// over the target only once everything is on disk.
#pragma once

#include <string>

namespace tamarak {

class ReplacementFile {
 public:
  // Creates an empty temporary file in the target's folder. Ok() is false
  // when that is impossible (missing or read-only folder). A target that is
  // no regular file (a device such as /dev/null) is written directly.
  explicit ReplacementFile(const std::string& target);
  // Removes the temporary file unless Commit() succeeded.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool Ok() const { return !temp_.empty(); }
  const std::string& TempPath() const { return temp_; }
  // Flushes the finished temporary file to disk and renames it over the
  // target. False, with the target untouched, when that fails.
  bool Commit();

 private:
  std::string target_;
  std::string temp_;
  bool committed_ = false;
  bool direct_ = false;
};

}  // namespace tamarak
