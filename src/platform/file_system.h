// The files the library reads and writes, behind one small interface: names
// are UTF-8 everywhere (wide-character calls at the system boundary on
// Windows), inputs are checked before anything is read, and failures name
// their real cause.
#pragma once

#include <cstdint>
#include <cstdio>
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

// What a path is that is no regular file, as the end of a sentence ("it is
// a FIFO (a named pipe), not a file"), from the st_mode its stat gave; null
// for a regular file.
const char* NotRegularCause(unsigned mode);

// std::fopen with a UTF-8 name.
std::FILE* OpenFile(const std::string& path, const char* mode);

// The system's reason for a failure (an errno value) as the end of a
// sentence: "permission denied", "read-only file system", "the disk is full".
std::string DescribeError(int error);

// A size for a person: "300 MiB", "13 TiB", "512 bytes" (rounded down).
std::string DescribeSize(uint64_t bytes);

#ifdef _WIN32
// The UTF-16 form of a UTF-8 name, for the system's wide-character calls.
std::wstring WidePath(const std::string& utf8);
// The UTF-8 form of a name the system gave.
std::string Utf8Path(const std::wstring& wide);
#endif

}  // namespace tamarak
