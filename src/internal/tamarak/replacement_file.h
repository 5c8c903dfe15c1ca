// Replacing a file safely: write a temporary file beside it, then put it in
// the target's place only once everything is on disk. Whatever fails, the
// old file stays as it was.
#pragma once

#include <string>

namespace tamarak {

class ReplacementFile {
 public:
  // Creates an empty temporary file in the target's folder. Ok() is false,
  // and Error() says why, when the target may not be replaced (a directory,
  // a read-only or immutable file) or no file can be created beside it
  // (missing or read-only folder, full disk). The new file keeps the mode
  // of the one it replaces. On POSIX systems a target that is no regular
  // file (a device such as /dev/null) is written directly, and a link is
  // followed, also when the file it names does not exist yet; on Windows a
  // link is replaced like a file.
  explicit ReplacementFile(const std::string& target);
  // Removes the temporary file unless Commit() succeeded.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool Ok() const { return !temp_.empty(); }
  const std::string& TempPath() const { return temp_; }
  // Flushes the finished temporary file to disk and puts it in the target's
  // place. False, with the target untouched and Error() set, when that
  // fails. On success, temporary files of this target that interrupted
  // writes left more than ten minutes ago are removed.
  bool Commit();

  // Why the replacement failed, as the end of a sentence that begins
  // "Couldn't write Save01.lsd: " ("permission denied", "it is a
  // directory", "the disk is full"); empty while nothing failed.
  const std::string& Error() const { return error_; }

 private:
  std::string target_;
  std::string temp_;
  std::string error_;
  bool committed_ = false;
  bool direct_ = false;
};

}  // namespace tamarak
