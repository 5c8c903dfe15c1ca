// Replacing a file on POSIX systems: a new file beside the target, fsync,
// then rename, which replaces the target in one step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "file_system.h"
#include "stale_temporaries.h"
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
    if (static_cast<size_t>(length) == sizeof next) {
      // Cut off: what the buffer holds names some other file.
      errno = ENAMETOOLONG;
      return std::string();
    }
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
  if (error == EACCES) return "permission denied in " + FolderPhrase(folder);
  if (error == ENOENT || error == ENOTDIR) return FolderPhrase(folder) + " does not exist";
  if (error == EEXIST) return "no free name for a temporary file in " + FolderPhrase(folder);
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

// Creates a new, empty temporary file beside the target and returns its
// name; empty, with errno set, when none can be created. Created with 0666,
// it gets the mode a new file would get (the umask applies) without this
// process changing its umask, which other threads would see; a replaced
// file's mode is copied over.
std::string CreateTemporary(const std::string& target, const struct stat* existing) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string name = target + kTemporarySuffix + RandomTemporaryLetters();
    int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::string();
    }
    // A file system without modes may refuse; the file is still good.
    if (existing) fchmod(fd, existing->st_mode & 07777);
    close(fd);
    return name;
  }
  errno = EEXIST;
  return std::string();
}

// A rename is on disk only once its folder is: without this, a crash soon
// after a write reported done could bring the old file back.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// Removes what interrupted writes of `target` left behind: its temporary
// files older than ten minutes. A younger one may belong to a write that
// is still going on.
void RemoveStaleTemporaries(const std::string& target) {
  for (const std::string& path : StaleTemporariesOf(target)) unlink(path.c_str());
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
  temp_ = CreateTemporary(target_, exists ? &existing : nullptr);
  if (temp_.empty()) error_ = FolderError(errno, FolderOf(target_));
}

ReplacementFile::~ReplacementFile() {
  if (!temp_.empty() && !committed_ && !direct_) std::remove(temp_.c_str());
}

bool ReplacementFile::Commit() {
  if (temp_.empty()) return false;
  if (direct_) return true;
  // For writing: the temporary file has the target's mode, which may let
  // its owner write but not read it.
  int fd = open(temp_.c_str(), O_WRONLY | O_CLOEXEC);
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
  SyncFolder(FolderOf(target_));
  RemoveStaleTemporaries(target_);
  return true;
}

}  // namespace tamarak
