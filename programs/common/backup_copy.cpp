#include "backup_copy.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Copies the bytes of `from` over the existing file `to`; empty, or why
// not. Not fs::copy_file: the C++ library of the Windows build takes any
// two files of one drive for the same file and refuses to overwrite.
std::string CopyBytes(const std::string& from, const std::string& to) {
  errno = 0;
  std::ifstream in(fs::u8path(from), std::ios::binary);
  if (!in) return errno ? std::strerror(errno) : "it could not be opened";
  std::ofstream out(fs::u8path(to), std::ios::binary | std::ios::trunc);
  if (!out) return errno ? std::strerror(errno) : "the copy could not be created";
  // Inserting an empty stream buffer counts as a failure; an empty file is
  // copied by creating the copy.
  if (in.peek() != std::ifstream::traits_type::eof()) out << in.rdbuf();
  out.close();
  if (!out) return errno ? std::strerror(errno) : "the copy could not be written";
  return std::string();
}

}  // namespace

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
  std::string cause = CopyBytes(target, copy_->TempPath());
  if (!cause.empty()) {
    reason_ = "Couldn't keep the old " + target + " as " + name_ + ": " + cause + ".\n";
    copy_.reset();
  }
}

bool BackupCopy::Keep() {
  if (!copy_) return true;
  bool kept = copy_->Commit();
  copy_.reset();
  return kept;
}
