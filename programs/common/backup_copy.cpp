#include "backup_copy.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

BackupCopy::BackupCopy(const std::string& target) : name_(target + ".bak") {
  std::error_code error;
  if (!fs::is_regular_file(target, error)) return;  // nothing to keep
  errno = 0;
  copy_ = std::make_unique<tamarak::ReplacementFile>(name_);
  if (!copy_->Ok()) {
    const char* cause = errno ? std::strerror(errno) : "the folder refused a new file";
    reason_ = "Couldn't keep the old " + target + " as " + name_ + ": " + cause + ".\n";
    copy_.reset();
    return;
  }
  // A copy, not a link: the folder may be on a file system without links,
  // and the old bytes must survive whatever later happens to the target.
  fs::copy_file(target, copy_->TempPath(), fs::copy_options::overwrite_existing, error);
  if (error) {
    reason_ = "Couldn't keep the old " + target + " as " + name_ + ": " + error.message() + ".\n";
    copy_.reset();
  }
}

bool BackupCopy::Keep() {
  if (!copy_) return true;
  bool kept = copy_->Commit();
  copy_.reset();
  return kept;
}
