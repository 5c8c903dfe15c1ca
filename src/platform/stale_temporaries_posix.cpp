#include "platform/stale_temporaries.h"

#include <dirent.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>

#include "platform/temporary_names.h"

namespace tamarak {

namespace {

using Clock = std::chrono::steady_clock;
constexpr std::chrono::seconds kRelistAfter(kStaleTemporarySeconds);

// What one listing of a folder found.
struct Listing {
  // The folder itself, so that a folder removed and made again at the same
  // path is listed anew.
  dev_t device = 0;
  ino_t inode = 0;
  // A clock that is never set back, so that a change of the system's time
  // does not keep a listing for ever.
  Clock::time_point listed;
  // The names of the stale temporaries, by their base. Names,
  // not paths: a path spelled relative to the current folder of the first
  // write would name another file after a change of directory.
  std::map<std::string, std::vector<std::string>> stale;
};

// A regular file (not a link or a folder) last written over ten minutes ago.
bool IsStale(const std::string& path, time_t now) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) && now - info.st_mtime > kStaleTemporarySeconds;
}

Listing List(const std::string& folder, time_t now) {
  Listing listing;
  listing.listed = Clock::now();
  DIR* dir = opendir(folder.c_str());
  if (!dir) return listing;
  while (const dirent* entry = readdir(dir)) {
    std::string base = TemporaryBaseOf(entry->d_name);
    if (base.empty()) continue;
    if (IsStale(folder + "/" + entry->d_name, now)) listing.stale[base].push_back(entry->d_name);
  }
  closedir(dir);
  return listing;
}

bool IsCurrent(const Listing& listing, const struct stat& folder) {
  return listing.device == folder.st_dev && listing.inode == folder.st_ino &&
         Clock::now() - listing.listed <= kRelistAfter;
}

// Listings that would be made anew anyway take no memory.
void ForgetOldListings(std::map<std::string, Listing>& listings) {
  for (auto listing = listings.begin(); listing != listings.end();) {
    if (Clock::now() - listing->second.listed > kRelistAfter) {
      listing = listings.erase(listing);
    } else {
      ++listing;
    }
  }
}

}  // namespace

std::vector<std::string> StaleTemporariesOf(const std::string& target, const std::string& base) {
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
  if (found == listings.end() || !IsCurrent(found->second, info)) {
    ForgetOldListings(listings);
    Listing listing = List(folder, now);
    listing.device = info.st_dev;
    listing.inode = info.st_ino;
    found = listings.insert_or_assign(folder, std::move(listing)).first;
  }
  std::vector<std::string> paths;
  auto stale = found->second.stale.find(base);
  if (stale == found->second.stale.end()) return paths;
  // Still stale: not removed, nor replaced by a new write of the same name.
  for (const std::string& name : stale->second) {
    std::string path = SiblingPath(target, name);
    if (IsStale(path, now)) paths.push_back(path);
  }
  found->second.stale.erase(stale);
  return paths;
}

}  // namespace tamarak
