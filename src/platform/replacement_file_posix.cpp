// Replacing a file on POSIX systems: a new file beside the target, fsync,
// then rename, which replaces the target in one step.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/file_system.h"
#include "platform/folder_syncs.h"
#include "platform/stale_temporaries.h"
#include "tamarak/file_access.h"
#include "platform/temporary_names.h"

namespace tamarak {

// Kept is private to the replacement, so that programs cannot come to lean
// on it; the helpers below name it through this friend.
struct ReplacementFileAccess {
  using Kept = ReplacementFile::Kept;
};

namespace {

using Kept = ReplacementFileAccess::Kept;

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

// The full path of an existing folder, links resolved; empty for none.
std::string RealFolder(const std::string& folder) {
  char* resolved = realpath(folder.c_str(), nullptr);
  if (!resolved) return std::string();
  std::string path = resolved;
  std::free(resolved);
  return path;
}

// A link is followed, so the file it points to is what gets replaced. A
// file that does not exist yet is named in its folder's full path where
// that folder exists, as realpath would name it.
std::string ResolveTarget(const std::string& target) {
  if (char* resolved = realpath(target.c_str(), nullptr)) {
    std::string path = resolved;
    std::free(resolved);
    return path;
  }
  std::string followed = FollowLinks(target);
  if (followed.empty() || followed == target) return followed;
  const std::string folder = RealFolder(FolderOf(followed));
  if (folder.empty()) return followed;
  return (folder == "/" ? folder : folder + "/") + NameOf(followed);
}

bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

// Why the link `target` may not be followed to `resolved`: it leads out of
// its own folder, where a folder unpacked from an archive could send a
// write to any file of the user. Empty when it may, and for no link.
std::string LinkRefusal(const std::string& target, const std::string& resolved) {
  if (!IsLink(target)) return std::string();
  const std::string folder = RealFolder(FolderOf(target));
  // Without the folder nothing can be created; that failure says so.
  if (folder.empty() || RealFolder(FolderOf(resolved)) == folder) return std::string();
  return "it is a link to " + resolved + ", outside " + FolderPhrase(FolderOf(target)) +
         ", so it was not followed; delete the link to write a file in its place";
}

// Why no file could be created in the folder.
std::string FolderError(int error, const std::string& folder) {
  if (error == EACCES) return "permission denied in " + FolderPhrase(folder);
  if (error == ENOENT || error == ENOTDIR) return FolderPhrase(folder) + " does not exist";
  if (error == EEXIST) return "no free name for a temporary file in " + FolderPhrase(folder);
  return DescribeError(error);
}

// Why an existing target may not be replaced; empty when it may. A link
// here is one to be replaced itself.
std::string RefusalOf(const std::string& path, const struct stat& existing, bool guarded) {
  if (S_ISDIR(existing.st_mode)) return "it is a directory";
  if (S_ISLNK(existing.st_mode)) return std::string();
  // Checked on what stat says: opening a FIFO to see would wait for a
  // reader, for ever where there is none.
  if (guarded && !S_ISREG(existing.st_mode)) return NotRegularCause(existing.st_mode);
  // A file nobody may write was made read-only on purpose, even where the
  // system would let this user replace it (the super-user).
  if (S_ISREG(existing.st_mode) && (existing.st_mode & 0222) == 0) return "the file is read-only";
  if (access(path.c_str(), W_OK) != 0) return DescribeError(errno);
  return std::string();
}

// The longest name the target's folder takes. Temporary names are kept
// within the common limit even where a folder would take longer ones.
size_t NameLimit(const std::string& folder) {
  long limit = pathconf(folder.c_str(), _PC_NAME_MAX);
  return limit > 0 ? static_cast<size_t>(limit) : kMaxNameLength;
}

// Creates a new, empty temporary file beside the target and returns its
// path; empty, with errno set, when none can be created. Created with
// 0666, it gets the mode a new file would get (the umask applies) without
// this process changing its umask, which other threads would see.
std::string CreateTemporary(const std::string& target, size_t max_name, struct stat& created) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string path = SiblingPath(target, NewTemporaryName(NameOf(target), max_name));
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return std::string();
    }
    // Readable and writable by its owner while it is written, whatever
    // mode it gets at the end. A file system without modes may refuse.
    if (fstat(fd, &created) == 0 && (created.st_mode & 0600) != 0600) fchmod(fd, (created.st_mode & 0777) | 0600);
    close(fd);
    return path;
  }
  errno = EEXIST;
  return std::string();
}

// The mode and owner of the file that the new one takes the place of (or
// of the one it is to be like), or those it was created with.
Kept ToKeep(const ReplacementRules& rules, const struct stat* existing, const struct stat& created) {
  struct stat like;
  const struct stat* model = &created;
  if (!rules.like.empty() && stat(rules.like.c_str(), &like) == 0 && S_ISREG(like.st_mode))
    model = &like;
  else if (existing && S_ISREG(existing->st_mode))
    model = existing;
  Kept kept;
  kept.mode = model->st_mode != 0;
  kept.mode_bits = model->st_mode & 07777;
  kept.owner = rules.guarded && model != &created;
  kept.owner_id = model->st_uid;
  kept.group_id = model->st_gid;
  return kept;
}

// Creates the temporary file `temp` beside `target`, whose name the folder
// must take; empty, or why not.
std::string CreateBeside(const std::string& target, std::string& temp, struct stat& created) {
  const size_t limit = NameLimit(FolderOf(target));
  const size_t length = NameOf(target).size();
  if (length > limit)
    return "its name is " + std::to_string(length) + " bytes long, and the file system takes " +
           std::to_string(limit) + " at most";
  temp = CreateTemporary(target, limit < kMaxNameLength ? limit : kMaxNameLength, created);
  return temp.empty() ? FolderError(errno, FolderOf(target)) : std::string();
}

// Gives the finished file the owner and mode it is to keep. Only the
// super-user may give a file to another user; anyone else gets the file
// as before, and still the old group where they belong to it. The mode
// comes last: a change of owner clears the set-user-ID bits.
void GiveOwnerAndMode(int fd, const Kept& kept) {
  struct stat now;
  if (kept.owner && fstat(fd, &now) == 0 && (now.st_uid != kept.owner_id || now.st_gid != kept.group_id)) {
    if (fchown(fd, static_cast<uid_t>(kept.owner_id), static_cast<gid_t>(kept.group_id)) != 0)
      (void)!fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(kept.group_id));
  }
  if (kept.mode) fchmod(fd, static_cast<mode_t>(kept.mode_bits));
}

// Removes what interrupted writes of `target` left behind: its temporary
// files (those of `temp`'s base) older than ten minutes. A younger one may
// belong to a write that is still going on.
void RemoveStaleTemporaries(const std::string& target, const std::string& temp) {
  for (const std::string& path : StaleTemporariesOf(target, TemporaryBaseOf(NameOf(temp)))) unlink(path.c_str());
}

}  // namespace

// A rename is on disk only once its folder is: without this, a crash soon
// after a write reported done could bring the old file back.
void SyncFolder(const std::string& folder) {
  int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
  CountFolderSync();
}

ReplacementFile::ReplacementFile(const std::string& target, const ReplacementRules& rules)
    : target_(rules.replace_links ? target : ResolveTarget(target)), sync_at_once_(rules.sync_at_once) {
  if (target_.empty()) {
    error_ = DescribeError(errno);
    return;
  }
  if (rules.guarded && !rules.replace_links) {
    error_ = LinkRefusal(target, target_);
    if (!error_.empty()) return;
  }
  struct stat existing;
  bool exists = (rules.replace_links ? lstat(target_.c_str(), &existing) : stat(target_.c_str(), &existing)) == 0;
  if (exists) {
    error_ = RefusalOf(target_, existing, rules.guarded);
    if (!error_.empty()) return;
  }
  if (exists && !S_ISREG(existing.st_mode) && !S_ISLNK(existing.st_mode)) {
    // A device or pipe cannot be replaced by renaming; write to it directly.
    temp_ = target_;
    direct_ = true;
    return;
  }
  struct stat created {};
  error_ = CreateBeside(target_, temp_, created);
  if (error_.empty()) kept_ = ToKeep(rules, exists ? &existing : nullptr, created);
}

ReplacementFile::~ReplacementFile() {
  if (!temp_.empty() && !committed_ && !direct_) std::remove(temp_.c_str());
}

bool ReplacementFile::Commit() {
  if (temp_.empty()) return false;
  if (direct_) return true;
  int fd = open(temp_.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) {
    error_ = DescribeError(errno);
    return false;
  }
  GiveOwnerAndMode(fd, kept_);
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
  const std::string folder = FolderOf(target_);
  if (sync_at_once_ || !LeaveFolderSyncToBatch(folder)) SyncFolder(folder);
  RemoveStaleTemporaries(target_, temp_);
  return true;
}

}  // namespace tamarak
