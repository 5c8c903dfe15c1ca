// The file a conversion replaces, kept once as NAME.bak so that a mistake
// can be undone: one generation, replaced by each successful conversion and
// left alone by a failed one.
#pragma once

#include <memory>
#include <string>

#include "tamarak/file_access.h"

class BackupCopy {
 public:
  // Copies `target`, when it is a regular file, into a temporary file
  // beside `target`.bak; nothing when there is no such file.
  explicit BackupCopy(const std::string& target);

  // False when the old file exists but its copy could not be made;
  // Reason() then says why, in one line with its end.
  bool Ok() const { return reason_.empty(); }
  const std::string& Reason() const { return reason_; }
  const std::string& Name() const { return name_; }

  // Puts the copy in place of the .bak file: call once the target was
  // replaced. True when there was nothing to keep. Without this call the
  // copy is removed and an older .bak stays as it was.
  bool Keep();

 private:
  std::string name_;
  std::string reason_;
  std::unique_ptr<tamarak::ReplacementFile> copy_;
};
