// The files the library reads and writes, behind one small interface: names
// are UTF-8 everywhere (wide-character calls at the system boundary on
// Windows), inputs are checked before anything is read, and failures name
// their real cause.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "tamarak/file_access.h"
#include "tamarak/result.h"

namespace tamarak {

// What a path is that is no regular file, as the end of a sentence ("it is
// a FIFO (a named pipe), not a file"), from the st_mode its stat gave; null
// for a regular file.
const char* NotRegularCause(unsigned mode);

// A size for a person: "300 MiB", "13 TiB", "512 bytes" (rounded down).
std::string DescribeSize(uint64_t bytes);

#ifdef _WIN32
// The UTF-16 form of a UTF-8 name, for the system's wide-character calls.
std::wstring WidePath(const std::string& utf8);
// The UTF-8 form of a name the system gave.
std::string Utf8Path(const std::wstring& wide);
#endif

}  // namespace tamarak
