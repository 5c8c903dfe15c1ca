#include "tamarak/replacement_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace tamarak {

ReplacementFile::ReplacementFile(const std::string& target) : target_(target) {
  // A link is followed, so the file it points to is what gets replaced.
  if (char* resolved = realpath(target.c_str(), nullptr)) {
    target_ = resolved;
    std::free(resolved);
  }
  struct stat existing;
  bool exists = stat(target_.c_str(), &existing) == 0;
  // A file the user may not write is not replaced behind their back.
  if (exists && access(target_.c_str(), W_OK) != 0) return;
  if (exists && !S_ISREG(existing.st_mode)) {
    // A device or pipe cannot be replaced by renaming; write to it directly.
    temp_ = target_;
    direct_ = true;
    return;
  }
  std::string pattern = target_ + ".tmp-XXXXXX";
  std::vector<char> path(pattern.begin(), pattern.end());
  path.push_back('\0');
  int fd = mkstemp(path.data());
  if (fd < 0) return;
  // mkstemp makes the file private; give it the mode the target has, or the
  // one a newly created file would get.
  mode_t mode;
  if (exists) {
    mode = existing.st_mode & 07777;
  } else {
    mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  fchmod(fd, mode);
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
  if (fd < 0) return false;
  bool synced = fsync(fd) == 0;
  close(fd);
  if (!synced || std::rename(temp_.c_str(), target_.c_str()) != 0) return false;
  committed_ = true;
  return true;
}

}  // namespace tamarak
