// Replacing a file on POSIX systems: mkstemp beside the target, fsync, then
// rename, which replaces the target in one step.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "file_system.h"
#include "tamarak/replacement_file.h"
#include "temporary_names.h"

namespace tamarak {

namespace {

// Links nested deeper than this are a loop.
constexpr int kMaxLinkHops = 40;

// The file a chain of links ends at, when realpath cannot say because that
// file does not exist yet: each link's target, read relative to the link's
// own folder. Empty, with errno ELOOP, for a loop.
std::string FollowLinks(const std::string& path) {
  std::string current = path;
  for (int hop = 0; hop < kMaxLinkHops; ++hop) {
    char next[PATH_MAX];
    ssize_t length = readlink(current.c_str(), next, sizeof next);
    if (length < 0) return current;  // not a link: the name to create
    std::string target(next, static_cast<size_t>(length));
    current = target[0] == '/' ? target : FolderOf(current) + "/" + target;
  }
  errno = ELOOP;
  return std::string();
}

// A link is followed, so the file it points to is what gets replaced.
std::string ResolveTarget(const std::string& target) {
  if (char* resolved = realpath(target.c_str(), nullptr)) {
    std::string path = resolved;
    std::free(resolved);
    return path;
  }
  return FollowLinks(target);
}

// Why no file could be created in the folder.
std::string FolderError(int error, const std::string& folder) {
  if (error == EACCES) return "permission denied in the folder " + folder;
  if (error == ENOENT || error == ENOTDIR) return "the folder " + folder + " does not exist";
  return DescribeError(error);
}

// Why an existing target may not be replaced; empty when it may.
std::string RefusalOf(const std::string& path, const struct stat& existing) {
  if (S_ISDIR(existing.st_mode)) return "it is a directory";
  // A file nobody may write was made read-only on purpose, even where the
  // system would let this user replace it (the super-user).
  if (S_ISREG(existing.st_mode) && (existing.st_mode & 0222) == 0) return "the file is read-only";
  if (access(path.c_str(), W_OK) != 0) return DescribeError(errno);
  return std::string();
}

// mkstemp makes the file private; give it the mode the target has, or the
// one a newly created file would get.
mode_t ModeFor(bool exists, const struct stat& existing) {
  if (exists) return existing.st_mode & 07777;
  mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Removes what interrupted writes of `target` left behind: its temporary
// files older than ten minutes. A younger one may belong to a write that
// is still going on.
void RemoveStaleTemporaries(const std::string& target) {
  const std::string folder = FolderOf(target);
  const std::string name = NameOf(target);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return;
  const time_t now = std::time(nullptr);
  while (const dirent* entry = readdir(dir)) {
    if (!IsTemporaryOf(entry->d_name, name)) continue;
    std::string path = folder + "/" + entry->d_name;
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) continue;
    if (now - info.st_mtime > kStaleTemporarySeconds) unlink(path.c_str());
  }
  closedir(dir);
}

}  // namespace

ReplacementFile::ReplacementFile(const std::string& target) : target_(ResolveTarget(target)) {
  if (target_.empty()) {
    error_ = DescribeError(errno);
    return;
  }
  struct stat existing;
  bool exists = stat(target_.c_str(), &existing) == 0;
  if (exists) {
    error_ = RefusalOf(target_, existing);
    if (!error_.empty()) return;
  }
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or pipe cannot be replaced by renaming; write to it directly.
    temp_ = target_;
    direct_ = true;
    return;
  }
  std::string pattern = target_ + kTemporarySuffix + std::string(kTemporaryRandomLength, 'X');
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int fd = mkstemp(path.data());
  if (fd < 0) {
    error_ = FolderError(errno, FolderOf(target_));
    return;
  }
  fchmod(fd, ModeFor(exists, existing));
  close(fd);
  temp_ = path.data();
}

ReplacementFile::~ReplacementFile() {
  if (!temp_.empty() && !committed_ && !direct_) std::remove(temp_.c_str());
}

bool ReplacementFile::Commit() {
  if (temp_.empty()) return false;
  if (direct_) return true;
  int fd = open(temp_.c_str(), O_RDONLY);
  if (fd < 0) {
    error_ = DescribeError(errno);
    return false;
  }
  bool synced = fsync(fd) == 0;
  int error = errno;
  close(fd);
  if (!synced) {
    error_ = DescribeError(error);
    return false;
  }
  if (std::rename(temp_.c_str(), target_.c_str()) != 0) {
    error_ = "the finished file could not replace the old one (" + DescribeError(errno) + ")";
    return false;
  }
  committed_ = true;
  RemoveStaleTemporaries(target_);
  return true;
}

}  // namespace tamarak
