// Reading and replacing files the way the library does, for programs that
// keep their own files beside the game's (backup copies, their own
// settings): names are UTF-8 on every system, inputs are checked before
// anything is read, failures name their real cause, and a file is
// replaced only once its new contents are safely on disk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

#include "tamarak/result.h"

namespace tamarak {

// Larger than any real file of its kind could be; refused before anything
// is allocated.
constexpr uint64_t kMaxBinaryFileSize = uint64_t(256) << 20;    // 256 MiB
constexpr uint64_t kMaxDocumentFileSize = uint64_t(2) << 30;    // 2 GiB

// Reads the whole regular file at `path` into `out`. Refuses a missing
// file (kMissing), one that cannot be read (kUnreadable, with the system's
// reason), a directory, FIFO or device (kNotRegularFile) and a file larger
// than `limit` (kTooLarge); the message names the file and the cause.
Result ReadWholeFile(const std::string& path, uint64_t limit, std::string& out);

// Opens the regular file at `path` for reading in binary mode, after the
// same checks; the caller closes `out`.
Result OpenInputFile(const std::string& path, uint64_t limit, std::FILE*& out);

// std::fopen with a UTF-8 name.
std::FILE* OpenFile(const std::string& path, const char* mode);

// The system's reason for a failure (an errno value) as the end of a
// sentence: "permission denied", "read-only file system", "the disk is full".
std::string DescribeError(int error);

// Replacing a file safely: write a temporary file beside it, then put it in
// the target's place only once everything is on disk. Whatever fails, the
// old file stays as it was.

// What a replacement may do beyond its default.
struct ReplacementRules {
  // Options::guard_writes: a link is followed only to a file in the
  // target's own folder (the folder resolved first, so that one reached
  // through a link is still itself), a target that is no regular file is
  // refused, and the file replaced keeps its owner where this process may
  // give it one.
  bool guarded = false;
  // A link in the target's place is replaced itself, and the file it names
  // is left alone: for a file that is the program's own (a backup copy).
  bool replace_links = false;
  // The file whose mode (and, guarded, owner) the new file gets, in place
  // of the one it replaces; empty for that one.
  std::string like;
  // Its folder is synced before Commit() returns, inside a FolderSyncBatch
  // too: for a file that must be on disk before another is replaced (the
  // backup of a document the user edited, before the new document takes
  // its place).
  bool sync_at_once = false;
};

class ReplacementFile {
 public:
  // Creates an empty temporary file in the target's folder. Ok() is false,
  // and Error() says why, when the target may not be replaced (a directory,
  // a read-only or immutable file) or no file can be created beside it
  // (missing or read-only folder, full disk). The new file keeps the mode
  // of the one it replaces. On POSIX systems a target that is no regular
  // file (a device such as /dev/null) is written directly, and a link is
  // followed, also when the file it names does not exist yet; on Windows a
  // link is replaced like a file. `rules` may refuse more (see there).
  explicit ReplacementFile(const std::string& target, const ReplacementRules& rules = ReplacementRules());
  // Removes the temporary file unless Commit() succeeded.
  ~ReplacementFile();
  ReplacementFile(const ReplacementFile&) = delete;
  ReplacementFile& operator=(const ReplacementFile&) = delete;

  bool Ok() const { return !temp_.empty(); }
  const std::string& TempPath() const { return temp_; }
  // Flushes the finished temporary file to disk and puts it in the target's
  // place. False, with the target untouched and Error() set, when that
  // fails. On success, temporary files of this target that interrupted
  // writes left more than ten minutes ago are removed.
  bool Commit();

  // Why the replacement failed, as the end of a sentence that begins
  // "Couldn't write Save01.lsd: " ("permission denied", "it is a
  // directory", "the disk is full"); empty while nothing failed.
  const std::string& Error() const { return error_; }

 private:
  // The platform's unit, which alone reaches Kept.
  friend struct ReplacementFileAccess;

  // What the finished file gets at Commit() on POSIX systems: while it is
  // written it stays readable and writable by this process, whatever the
  // mode to be kept.
  struct Kept {
    bool mode = false;
    unsigned mode_bits = 0;
    bool owner = false;
    long long owner_id = -1;
    long long group_id = -1;
  };

  std::string target_;
  std::string temp_;
  std::string error_;
  bool committed_ = false;
  bool direct_ = false;
  bool sync_at_once_ = false;
  Kept kept_;
};

// A run that replaces many files in a few folders: a replacement committed
// on a thread that is a member of the run leaves its folder's sync to it,
// and each folder that received a file is synced once, by SyncFolders() or
// at the end, rather than after every rename. Each file is still flushed
// before its rename, so a crash leaves either the old file or the new one;
// before the folder is synced, the new one may be lost again. The thread
// that makes a run is a member of it until its end; its worker threads
// join it through a Member. Replacements on other threads, and those with
// ReplacementRules::sync_at_once, sync their own folders as without it.
// On Windows a replacement is written through, folder included, as it is
// made, and a run changes nothing.
class FolderSyncBatch {
 public:
  FolderSyncBatch();
  // Syncs the folders still waiting. Ends on the thread that made it.
  ~FolderSyncBatch();
  FolderSyncBatch(const FolderSyncBatch&) = delete;
  FolderSyncBatch& operator=(const FolderSyncBatch&) = delete;

  // Syncs every folder that received a file since the last sync, each
  // once; how many.
  size_t SyncFolders();

  // While one lives, this thread is a member of `batch` (none when null),
  // in place of the batch it was a member of before.
  class Member {
   public:
    explicit Member(FolderSyncBatch* batch);
    ~Member();
    Member(const Member&) = delete;
    Member& operator=(const Member&) = delete;

   private:
    FolderSyncBatch* previous_;
  };

 private:
  struct Waiting;
  std::unique_ptr<Waiting> waiting_;
  FolderSyncBatch* previous_;
  friend bool LeaveFolderSyncToBatch(const std::string& folder);
};

}  // namespace tamarak
