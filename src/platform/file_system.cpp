#include "platform/file_system.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <memory>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <unistd.h>
#endif

namespace tamarak {

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

Result Failure(Status status, const std::string& path, const std::string& cause) {
  Result result;
  result.status = status;
  result.message = "Couldn't read " + path + ": " + cause + ".\n";
  return result;
}

Result OpenFailure(const std::string& path, int error) {
  if (error == ENOENT || error == ENOTDIR) return Failure(Status::kMissing, path, "no such file");
  return Failure(Status::kUnreadable, path, DescribeError(error));
}

#ifdef _WIN32
using FileStat = struct _stat64;
int StatPath(const std::string& path, FileStat& info) { return _wstat64(WidePath(path).c_str(), &info); }
int StatOpen(std::FILE* file, FileStat& info) { return _fstat64(_fileno(file), &info); }
bool IsLink(const std::string&) { return false; }
#else
using FileStat = struct stat;
int StatPath(const std::string& path, FileStat& info) { return stat(path.c_str(), &info); }
int StatOpen(std::FILE* file, FileStat& info) { return fstat(fileno(file), &info); }
bool IsLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}
#endif

}  // namespace

const char* NotRegularCause(unsigned mode) {
  if ((mode & S_IFMT) == S_IFREG) return nullptr;
  if ((mode & S_IFMT) == S_IFDIR) return "it is a directory, not a file";
#ifdef S_IFIFO
  if ((mode & S_IFMT) == S_IFIFO) return "it is a FIFO (a named pipe), not a file";
#endif
  if ((mode & S_IFMT) == S_IFCHR) return "it is a device, not a file";
#ifdef S_IFBLK
  if ((mode & S_IFMT) == S_IFBLK) return "it is a device, not a file";
#endif
#ifdef S_IFSOCK
  if ((mode & S_IFMT) == S_IFSOCK) return "it is a socket, not a file";
#endif
  return "it is not a regular file";
}

namespace {

// `size` is 0 when only the reading found the file too large.
Result TooLarge(const std::string& path, uint64_t size, uint64_t limit) {
  std::string limit_text = DescribeSize(limit);
  std::string size_text = DescribeSize(size);
  // Rounded down, a size just over the limit reads like the limit itself.
  if (size == 0 || size_text == limit_text) size_text = "more than " + limit_text;
  return Failure(Status::kTooLarge, path,
                 "it is " + size_text + ", larger than any real file of its kind (the limit is " +
                     limit_text + ")");
}

Result CheckInfo(const std::string& path, const FileStat& info, uint64_t limit) {
  if (const char* what = NotRegularCause(info.st_mode)) return Failure(Status::kNotRegularFile, path, what);
  if (info.st_size > 0 && static_cast<uint64_t>(info.st_size) > limit)
    return TooLarge(path, static_cast<uint64_t>(info.st_size), limit);
  return Result();
}

// Opens without ever waiting: a FIFO put in the file's place between the
// check and the opening must not block the reader.
std::FILE* OpenForReading(const std::string& path) {
#ifdef _WIN32
  return OpenFile(path, "rb");
#else
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::FILE* file = fdopen(fd, "rb");
  if (!file) {
    int error = errno;
    close(fd);
    errno = error;
  }
  return file;
#endif
}

// OpenInputFile, also giving the size the opened file had when checked.
Result OpenChecked(const std::string& path, uint64_t limit, std::FILE*& out, uint64_t& size) {
  out = nullptr;
  FileStat info;
  // Checked before opening: opening a FIFO would wait for a writer, and a
  // directory opens on some systems only to fail at the first read.
  if (StatPath(path, info) != 0) {
    int error = errno;
#ifdef ELOOP
    if (error == ELOOP) return Failure(Status::kUnreadable, path, DescribeError(error));
#endif
    if (IsLink(path)) return Failure(Status::kMissing, path, "it is a link to a file that does not exist");
    return OpenFailure(path, error);
  }
  Result checked = CheckInfo(path, info, limit);
  if (!checked) return checked;
  std::unique_ptr<std::FILE, FileCloser> file(OpenForReading(path));
  if (!file) return OpenFailure(path, errno);
  // Checked again on what was opened, in case the path changed meanwhile.
  if (StatOpen(file.get(), info) != 0) return Failure(Status::kUnreadable, path, DescribeError(errno));
  checked = CheckInfo(path, info, limit);
  if (!checked) return checked;
  size = info.st_size > 0 ? static_cast<uint64_t>(info.st_size) : 0;
  out = file.release();
  return Result();
}

}  // namespace

std::string DescribeError(int error) {
  // The system's words for a full disk speak of "space left on device".
  if (error == ENOSPC) return "the disk is full";
#ifdef ELOOP
  // The system's "too many levels of symbolic links" does not say that no
  // number of levels would do.
  if (error == ELOOP) return "it leads through a loop of links that never reaches a file";
#endif
  // "Permission denied" reads as the middle of a sentence once lowered.
  std::string text = std::strerror(error);
  if (!text.empty() && text[0] >= 'A' && text[0] <= 'Z') text[0] = static_cast<char>(text[0] - 'A' + 'a');
  return text;
}

std::string DescribeSize(uint64_t bytes) {
  static const char* const kUnits[] = {"bytes", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  int unit = 0;
  uint64_t whole = bytes;
  while (whole >= 1024 && unit < 6) {
    whole /= 1024;
    ++unit;
  }
  return std::to_string(whole) + " " + kUnits[unit];
}

Result OpenInputFile(const std::string& path, uint64_t limit, std::FILE*& out) {
  uint64_t size = 0;
  return OpenChecked(path, limit, out, size);
}

Result ReadWholeFile(const std::string& path, uint64_t limit, std::string& out) {
  out.clear();
  std::FILE* opened = nullptr;
  uint64_t size = 0;
  Result result = OpenChecked(path, limit, opened, size);
  if (!result) return result;
  std::unique_ptr<std::FILE, FileCloser> file(opened);
  // The size is only a hint: a file may grow or shrink while it is read, and
  // some report none (those of /proc), so the blocks read are what counts,
  // and they stop at the limit.
  out.reserve(static_cast<size_t>(size));
  char block[65536];
  size_t got;
  // Cleared so that a read error the library does not explain is not
  // described by an earlier call's errno.
  errno = 0;
  while ((got = std::fread(block, 1, sizeof block, file.get())) > 0) {
    if (out.size() + got > limit) {
      out.clear();
      out.shrink_to_fit();
      return TooLarge(path, 0, limit);
    }
    out.append(block, got);
  }
  if (std::ferror(file.get())) {
    int error = errno;
    out.clear();
    return Failure(Status::kUnreadable, path, error ? DescribeError(error) : "the system could not read it");
  }
  return Result();
}

std::FILE* OpenFile(const std::string& path, const char* mode) {
#ifdef _WIN32
  return _wfopen(WidePath(path).c_str(), WidePath(mode).c_str());
#else
  return std::fopen(path.c_str(), mode);
#endif
}

#ifdef _WIN32
std::wstring WidePath(const std::string& utf8) {
  if (utf8.empty()) return std::wstring();
  int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  if (length <= 0) return std::wstring();
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), &wide[0], length);
  return wide;
}

std::string Utf8Path(const std::wstring& wide) {
  if (wide.empty()) return std::string();
  int size = static_cast<int>(wide.size());
  int length = WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return std::string();
  std::string utf8(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), size, &utf8[0], length, nullptr, nullptr);
  return utf8;
}
#endif

}  // namespace tamarak
