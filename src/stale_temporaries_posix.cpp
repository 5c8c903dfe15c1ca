#include "stale_temporaries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>

#include "temporary_names.h"

namespace tamarak {

namespace {

// What one listing of a folder found.
struct Listing {
  // The folder itself, so that a folder removed and made again at the same
  // path is listed anew.
  dev_t device = 0;
  ino_t inode = 0;
  time_t listed = 0;
  // Stale temporaries by the name of their target.
  std::map<std::string, std::vector<std::string>> stale;
};

// The target a temporary file name belongs to, or "" for another name.
std::string TargetOfTemporary(const std::string& entry) {
  const size_t tail = sizeof kTemporarySuffix - 1 + kTemporaryRandomLength;
  if (entry.size() <= tail) return std::string();
  std::string target = entry.substr(0, entry.size() - tail);
  return IsTemporaryOf(entry, target) ? target : std::string();
}

bool IsStale(const std::string& path, time_t now) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime > kStaleTemporarySeconds;
}

Listing List(const std::string& folder, const std::string& sibling, time_t now) {
  Listing listing;
  listing.listed = now;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return listing;
  while (const dirent* entry = readdir(dir)) {
    std::string target = TargetOfTemporary(entry->d_name);
    if (target.empty()) continue;
    std::string path = SiblingPath(sibling, entry->d_name);
    if (IsStale(path, now)) listing.stale[target].push_back(path);
  }
  closedir(dir);
  return listing;
}

}  // namespace

std::vector<std::string> StaleTemporariesOf(const std::string& target) {
  static std::mutex mutex;
  static std::map<std::string, Listing> listings;
  const time_t now = std::time(nullptr);
  // By its full path, as "." names another folder after a change of
  // directory.
  char* resolved = realpath(FolderOf(target).c_str(), nullptr);
  if (!resolved) return {};
  const std::string folder = resolved;
  std::free(resolved);
  struct stat info;
  if (stat(folder.c_str(), &info) != 0) return {};
  std::lock_guard<std::mutex> lock(mutex);
  auto found = listings.find(folder);
  if (found == listings.end() || found->second.device != info.st_dev || found->second.inode != info.st_ino ||
      now - found->second.listed > kStaleTemporarySeconds) {
    Listing listing = List(folder, target, now);
    listing.device = info.st_dev;
    listing.inode = info.st_ino;
    found = listings.insert_or_assign(folder, std::move(listing)).first;
  }
  std::vector<std::string> paths;
  auto stale = found->second.stale.find(NameOf(target));
  if (stale == found->second.stale.end()) return paths;
  // Still stale: not removed, nor replaced by a new write of the same name.
  for (const std::string& path : stale->second)
    if (IsStale(path, now)) paths.push_back(path);
  found->second.stale.erase(stale);
  return paths;
}

}  // namespace tamarak
