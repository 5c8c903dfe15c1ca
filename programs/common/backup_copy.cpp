#include "backup_copy.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <system_error>

#include "tamarak/file_access.h"

namespace fs = std::filesystem;

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// What a failed reading of `path` says after "Couldn't read PATH: ",
// without its full stop.
std::string CauseOf(const tamarak::Result& failed, const std::string& path) {
  const std::string head = "Couldn't read " + path + ": ";
  std::string cause = failed.message;
  if (cause.compare(0, head.size(), head) == 0) cause.erase(0, head.size());
  while (!cause.empty() && (cause.back() == '\n' || cause.back() == '.')) cause.pop_back();
  return cause;
}

// Copies the bytes of `from` over the existing file `to`; empty, or why
// not, as the end of a sentence. Not fs::copy_file: the C++ library of the
// Windows build takes any two files of one drive for the same file and
// refuses to overwrite. `from` is opened as every input is, so that a FIFO
// put in its place cannot make the copy wait.
std::string CopyBytes(const std::string& from, const std::string& to) {
  std::FILE* opened = nullptr;
  tamarak::Result checked = tamarak::OpenInputFile(from, UINT64_MAX, opened);
  if (!checked) return CauseOf(checked, from);
  File in(opened);
  File out(tamarak::OpenFile(to, "wb"));
  if (!out) return tamarak::DescribeError(errno);
  char block[65536];
  size_t got;
  errno = 0;
  while ((got = std::fread(block, 1, sizeof block, in.get())) > 0) {
    if (std::fwrite(block, 1, got, out.get()) != got) return tamarak::DescribeError(errno);
  }
  if (std::ferror(in.get())) return errno ? tamarak::DescribeError(errno) : "it could not be read to its end";
  if (std::fclose(out.release()) != 0) return tamarak::DescribeError(errno);
  return std::string();
}

// The .bak file is this program's own: a link in its place is replaced,
// never followed, and it gets the mode and owner of the file it keeps,
// which may be one that others must not read. It is on disk, folder
// included, before the file it keeps is replaced, in a batch too.
tamarak::ReplacementRules BackupRules(const std::string& target) {
  tamarak::ReplacementRules rules;
  rules.guarded = true;
  rules.replace_links = true;
  rules.like = target;
  rules.sync_at_once = true;
  return rules;
}

}  // namespace

BackupCopy::BackupCopy(const std::string& target) : name_(target + ".bak") {
  std::error_code error;
  if (!fs::is_regular_file(fs::u8path(target), error)) return;  // nothing to keep
  copy_ = std::make_unique<tamarak::ReplacementFile>(name_, BackupRules(target));
  // A copy, not a link: the folder may be on a file system without links,
  // and the old bytes must survive whatever later happens to the target.
  std::string cause = copy_->Ok() ? CopyBytes(target, copy_->TempPath()) : copy_->Error();
  if (!copy_->Ok() && cause.empty()) cause = "the folder refused a new file";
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
