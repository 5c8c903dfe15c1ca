#include "files/ini_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/file_system.h"

namespace tamarak {

namespace {
// Lines are read in pieces of at most 199 characters; a longer line counts
// as several lines. Section and previous name keep at most 49 characters.
constexpr int kLineBuffer = 200;
constexpr size_t kMaxName = 49;
const char kByteOrderMark[] = "\xEF\xBB\xBF";
// A settings file holds a few lines; anything near this is not one.
constexpr uint64_t kMaxIniFileSize = uint64_t(1) << 20;

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void TrimRight(std::string& text) {
  size_t end = text.size();
  while (end > 0 && IsSpace(text[end - 1])) --end;
  text.resize(end);
}

// The first position from `from` that holds one of `chars` (none: only the
// end or a comment stops), or the start of an inline comment: a ";" that
// directly follows white space. "#" never starts an inline comment.
size_t FindCharsOrComment(const std::string& text, size_t from, const char* chars) {
  bool was_space = false;
  size_t i = from;
  for (; i < text.size(); ++i) {
    char c = text[i];
    if (chars && std::strchr(chars, c)) break;
    if (was_space && c == ';') break;
    was_space = IsSpace(c);
  }
  return i;
}

std::string MakeKey(const std::string& section, const std::string& name) {
  std::string key = section + "." + name;
  for (char& c : key)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return key;
}
}  // namespace

IniFile::IniFile(const std::string& filename) {
  FILE* file = nullptr;
  open_result_ = OpenInputFile(filename, kMaxIniFileSize, file);
  if (!file) {
    error_ = -1;
    return;
  }
  char buffer[kLineBuffer];
  int32_t number = 0;
  errno = 0;
  while (std::fgets(buffer, sizeof buffer, file)) {
    // Editors on Windows often start a UTF-8 file with a byte order mark.
    const char* line = buffer;
    if (number == 0 && std::strncmp(line, kByteOrderMark, 3) == 0) line += 3;
    ParseLine(line, ++number);
  }
  if (std::ferror(file)) {
    int error = errno;
    error_ = -1;
    values_.clear();
    open_result_.status = Status::kUnreadable;
    open_result_.message = "Couldn't read " + filename + ": " +
                           (error ? DescribeError(error) : "the system could not read it") + ".\n";
  }
  std::fclose(file);
}

void IniFile::ParseLine(std::string line, int32_t number) {
  TrimRight(line);
  size_t start = 0;
  while (start < line.size() && IsSpace(line[start])) ++start;
  bool error = false;

  if (!previous_name_.empty() && start < line.size() && start > 0) {
    // An indented line continues the value of the previous name.
    Store(section_, previous_name_, line.substr(start));
  } else if (start == line.size() || line[start] == ';' || line[start] == '#') {
    // Blank line or comment.
  } else if (line[start] == '[') {
    size_t end = FindCharsOrComment(line, start + 1, "]");
    if (end < line.size() && line[end] == ']') {
      section_ = line.substr(start + 1, std::min(end - start - 1, kMaxName));
      previous_name_.clear();
    } else {
      error = true;
    }
  } else {
    size_t end = FindCharsOrComment(line, start, "=");
    if (end < line.size() && line[end] == '=') {
      std::string name = line.substr(start, end - start);
      TrimRight(name);
      size_t value_start = end + 1;
      while (value_start < line.size() && IsSpace(line[value_start])) ++value_start;
      size_t value_end = FindCharsOrComment(line, value_start, nullptr);
      std::string value = line.substr(value_start, value_end - value_start);
      TrimRight(value);
      previous_name_ = name.substr(0, kMaxName);
      Store(section_, name, value);
    } else {
      error = true;
    }
  }
  if (error && error_ == 0) error_ = number;
}

void IniFile::Store(const std::string& section, const std::string& name, const std::string& value) {
  values_[MakeKey(section, name)] = value;
}

std::string IniFile::Get(const std::string& section, const std::string& name,
                         const std::string& fallback) const {
  auto found = values_.find(MakeKey(section, name));
  return found == values_.end() ? fallback : found->second;
}

}  // namespace tamarak
