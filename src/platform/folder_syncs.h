// The folder syncs that a FolderSyncBatch gathers, for the platform units
// that replace files.
#pragma once

#include <cstdint>
#include <string>

namespace tamarak {

// Puts the rename of a file in `folder` on disk. Defined by the platform's
// replacement unit.
void SyncFolder(const std::string& folder);

// True when a FolderSyncBatch lives and has taken `folder` to sync later;
// false when the caller is to sync it now.
bool LeaveFolderSyncToBatch(const std::string& folder);

// How many folders this process has synced: for the tests, which cannot
// see a sync otherwise.
uint64_t FolderSyncCount();
void CountFolderSync();

}  // namespace tamarak
