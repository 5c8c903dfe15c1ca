#include "platform/folder_syncs.h"

#include <atomic>
#include <mutex>
#include <set>
#include <utility>

#include "tamarak/file_access.h"

namespace tamarak {

namespace {

// Process-wide, since the replacements are made deep in the conversions,
// on the batch's threads, which pass no handle of the batch along.
struct Waiting {
  std::mutex lock;
  int batches = 0;
  std::set<std::string> folders;
};

Waiting& TheWaiting() {
  static Waiting waiting;
  return waiting;
}

std::atomic<uint64_t> synced_folders{0};

}  // namespace

bool LeaveFolderSyncToBatch(const std::string& folder) {
  Waiting& waiting = TheWaiting();
  std::lock_guard<std::mutex> hold(waiting.lock);
  if (waiting.batches == 0) return false;
  waiting.folders.insert(folder);
  return true;
}

uint64_t FolderSyncCount() { return synced_folders.load(); }

void CountFolderSync() { ++synced_folders; }

FolderSyncBatch::FolderSyncBatch() {
  Waiting& waiting = TheWaiting();
  std::lock_guard<std::mutex> hold(waiting.lock);
  ++waiting.batches;
}

// The batch stops taking folders first: one committed after that syncs its
// own, and none is left between the two.
FolderSyncBatch::~FolderSyncBatch() {
  {
    Waiting& waiting = TheWaiting();
    std::lock_guard<std::mutex> hold(waiting.lock);
    --waiting.batches;
  }
  SyncFolders();
}

// Synced outside the lock, so that the other threads' commits do not wait
// for the disk.
size_t FolderSyncBatch::SyncFolders() {
  std::set<std::string> folders;
  {
    Waiting& waiting = TheWaiting();
    std::lock_guard<std::mutex> hold(waiting.lock);
    folders.swap(waiting.folders);
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  return folders.size();
}

}  // namespace tamarak
