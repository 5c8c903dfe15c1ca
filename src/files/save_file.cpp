// The file operations for saves.
#include <ctime>

#include "files/file_operations.h"
#include "files/save_format.h"

namespace tamarak {

namespace {
// Days from 1899-12-30, where the save's day count starts, to 1970-01-01.
constexpr double kUnixEpochDays = 25569.0;
}  // namespace

double SaveTimestamp() {
  int64_t seconds = static_cast<int64_t>(std::time(nullptr));
  return static_cast<double>(seconds) / 86400.0 + kUnixEpochDays;
}

TAMARAK_FILE_OPERATIONS(template, Save)

}  // namespace tamarak
