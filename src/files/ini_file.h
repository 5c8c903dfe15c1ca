// A small reader of INI files such as the game's RPG_RT.ini.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "tamarak/result.h"

namespace tamarak {

class IniFile {
 public:
  // Reads and parses the whole file; the file is closed again at once. A
  // UTF-8 byte order mark at the start of the file is skipped.
  explicit IniFile(const std::string& filename);

  // 0 after a clean parse, -1 when the file could not be opened or read,
  // otherwise the number of the first line with an error (counted from 1).
  int32_t ErrorLine() const { return error_; }
  // Why the file could not be opened or read (missing, unreadable, not a
  // file, larger than any settings file); ok otherwise.
  const Result& OpenResult() const { return open_result_; }

  // The value stored for the section and name (ASCII case does not matter),
  // or `fallback` when there is none.
  std::string Get(const std::string& section, const std::string& name,
                  const std::string& fallback) const;

 private:
  void ParseLine(std::string line, int32_t number);
  void Store(const std::string& section, const std::string& name, const std::string& value);

  int32_t error_ = 0;
  Result open_result_;
  std::map<std::string, std::string> values_;
  std::string section_;
  std::string previous_name_;
};

}  // namespace tamarak
