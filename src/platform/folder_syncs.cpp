#include "platform/folder_syncs.h"

#include <atomic>
#include <mutex>
#include <set>
#include <utility>

#include "tamarak/file_access.h"

namespace tamarak {

// The folders one batch has still to sync; its member threads add to them
// at once.
struct FolderSyncBatch::Waiting {
  std::mutex lock;
  std::set<std::string> folders;
};

namespace {

// The batch this thread is a member of. A plain pointer, which a
// thread_local may hold on every platform (thread_owned.h says why
// objects with destructors may not).
thread_local FolderSyncBatch* member_of = nullptr;

std::atomic<uint64_t> synced_folders{0};

}  // namespace

bool LeaveFolderSyncToBatch(const std::string& folder) {
  FolderSyncBatch* batch = member_of;
  if (!batch) return false;
  std::lock_guard<std::mutex> hold(batch->waiting_->lock);
  batch->waiting_->folders.insert(folder);
  return true;
}

uint64_t FolderSyncCount() { return synced_folders.load(); }

void CountFolderSync() { ++synced_folders; }

FolderSyncBatch::FolderSyncBatch() : waiting_(new Waiting), previous_(member_of) { member_of = this; }

// This thread stops being a member first: a folder committed after that
// syncs its own. The worker threads' Members end before the batch does.
FolderSyncBatch::~FolderSyncBatch() {
  member_of = previous_;
  SyncFolders();
}

// Synced outside the lock, so that the member threads' commits do not wait
// for the disk.
size_t FolderSyncBatch::SyncFolders() {
  std::set<std::string> folders;
  {
    std::lock_guard<std::mutex> hold(waiting_->lock);
    folders.swap(waiting_->folders);
  }
  for (const std::string& folder : folders) SyncFolder(folder);
  return folders.size();
}

FolderSyncBatch::Member::Member(FolderSyncBatch* batch) : previous_(member_of) { member_of = batch; }

FolderSyncBatch::Member::~Member() { member_of = previous_; }

}  // namespace tamarak
