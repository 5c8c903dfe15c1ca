// Replacing a file on Windows: a temporary file beside the target, written
// through the wide-character calls, flushed to disk, then moved over the
// target in one step. rename() cannot do this: it refuses to replace an
// existing file.
#include <windows.h>

#include <cstdint>

#include "platform/file_system.h"
#include "platform/folder_syncs.h"
#include "tamarak/file_access.h"
#include "platform/temporary_names.h"

namespace tamarak {

namespace {

std::string DescribeWindowsError(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
      return "permission denied";
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return "another program has the file open";
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL:
      return "the disk is full";
    case ERROR_WRITE_PROTECT:
      return "the disk is write-protected";
    default:
      return "system error " + std::to_string(code);
  }
}

// Why an existing target may not be replaced; empty when it may (or when
// it does not exist).
std::string RefusalOf(const std::string& target) {
  DWORD attributes = GetFileAttributesW(WidePath(target).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return std::string();
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return "it is a directory";
  if (attributes & FILE_ATTRIBUTE_READONLY) return "the file is read-only";
  return std::string();
}

// Creates a new, empty temporary file beside the target and returns its
// name; empty, with `error` set, when none can be created.
std::string CreateTemporary(const std::string& target, std::string& error) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string name = SiblingPath(target, NewTemporaryName(NameOf(target)));
    HANDLE file = CreateFileW(WidePath(name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      CloseHandle(file);
      return name;
    }
    DWORD code = GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      if (code == ERROR_ACCESS_DENIED)
        error = "permission denied in " + FolderPhrase(FolderOf(target));
      else if (code == ERROR_PATH_NOT_FOUND || code == ERROR_FILE_NOT_FOUND || code == ERROR_DIRECTORY)
        error = FolderPhrase(FolderOf(target)) + " does not exist";
      else
        error = DescribeWindowsError(code);
      return std::string();
    }
  }
  error = "no free name for a temporary file in " + FolderPhrase(FolderOf(target));
  return std::string();
}

// The flush that puts the written bytes on disk before the file replaces
// the old one.
bool FlushToDisk(const std::string& path, std::string& error) {
  HANDLE file = CreateFileW(WidePath(path).c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    error = DescribeWindowsError(GetLastError());
    return false;
  }
  bool flushed = FlushFileBuffers(file) != 0;
  if (!flushed) error = DescribeWindowsError(GetLastError());
  CloseHandle(file);
  return flushed;
}

int64_t FileTimeSeconds(const FILETIME& time) {
  uint64_t ticks = uint64_t(time.dwHighDateTime) << 32 | time.dwLowDateTime;
  return static_cast<int64_t>(ticks / 10000000);  // 100 ns ticks
}

// Removes what interrupted writes of `target` left behind: its temporary
// files (those of `temp`'s base) older than ten minutes. A younger one may
// belong to a write that is still going on.
void RemoveStaleTemporaries(const std::string& target, const std::string& temp) {
  const std::string base = TemporaryBaseOf(NameOf(temp));
  if (base.empty()) return;
  WIN32_FIND_DATAW found;
  HANDLE search =
      FindFirstFileW(WidePath(SiblingPath(target, base) + kTemporaryMarker + "*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return;
  FILETIME now_time;
  GetSystemTimeAsFileTime(&now_time);
  const int64_t now = FileTimeSeconds(now_time);
  do {
    std::string entry = Utf8Path(found.cFileName);
    if (!IsTemporaryOf(entry, base)) continue;
    if (found.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) continue;
    if (now - FileTimeSeconds(found.ftLastWriteTime) > kStaleTemporarySeconds)
      DeleteFileW(WidePath(SiblingPath(target, entry)).c_str());
  } while (FindNextFileW(search, &found));
  FindClose(search);
}

}  // namespace

// MOVEFILE_WRITE_THROUGH returns once the move, the folder's entry
// included, is on disk: there is nothing left to sync.
void SyncFolder(const std::string&) {}

// The rules need nothing here: the finished file replaces a link itself,
// never the file it names, so no write leaves the folder through one, and
// no FIFO or device has a name in a folder.
ReplacementFile::ReplacementFile(const std::string& target, const ReplacementRules&) : target_(target) {
  error_ = RefusalOf(target_);
  if (!error_.empty()) return;
  temp_ = CreateTemporary(target_, error_);
}

ReplacementFile::~ReplacementFile() {
  if (!temp_.empty() && !committed_) DeleteFileW(WidePath(temp_).c_str());
}

bool ReplacementFile::Commit() {
  if (temp_.empty()) return false;
  if (!FlushToDisk(temp_, error_)) return false;
  if (!MoveFileExW(WidePath(temp_).c_str(), WidePath(target_).c_str(),
                   MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    error_ = "the finished file could not replace the old one (" + DescribeWindowsError(GetLastError()) + ")";
    return false;
  }
  committed_ = true;
  RemoveStaleTemporaries(target_, temp_);
  return true;
}

}  // namespace tamarak
