#include "argument_expansion.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#ifdef _WIN32
#include <windows.h>
#endif

namespace fs = std::filesystem;

namespace {

// A list longer than this is no list of paths a person made.
constexpr std::uintmax_t kMaxResponseFileSize = 64u << 20;

// Code points of UTF-8 text; a byte that starts no valid sequence stands
// for itself, so that any name can still be compared.
std::u32string CodePoints(const std::string& text) {
  std::u32string points;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    bool valid = length > 0 && i + length <= text.size();
    char32_t point = length == 1 ? lead : length == 2 ? lead & 0x1F : length == 3 ? lead & 0x0F : lead & 0x07;
    for (size_t k = 1; valid && k < length; ++k) {
      const unsigned char next = static_cast<unsigned char>(text[i + k]);
      valid = (next >> 6) == 2;
      point = point << 6 | (next & 0x3F);
    }
    points += valid ? point : char32_t{lead};
    i += valid ? length : 1;
  }
  return points;
}

// Letters of either case alike, as Windows compares file names.
char32_t Folded(char32_t c) {
#ifdef _WIN32
  if (c < 0x10000) {
    wchar_t letter[2] = {static_cast<wchar_t>(c), 0};
    CharUpperBuffW(letter, 1);
    return letter[0];
  }
  return c;
#else
  return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
#endif
}

bool MatchFrom(const std::u32string& pattern, size_t p, const std::u32string& name, size_t n) {
  // The last * seen and where its match ends so far: on a mismatch it
  // takes one more character (the usual linear matching of wildcards).
  size_t star = std::u32string::npos, star_name = 0;
  while (n < name.size()) {
    if (p < pattern.size() && pattern[p] == U'*') {
      star = p++;
      star_name = n;
    } else if (p < pattern.size() && (pattern[p] == U'?' || Folded(pattern[p]) == Folded(name[n]))) {
      ++p;
      ++n;
    } else if (star != std::u32string::npos) {
      p = star + 1;
      n = ++star_name;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == U'*') ++p;
  return p == pattern.size();
}

bool HasWildcard(const std::string& text) { return text.find_first_of("*?") != std::string::npos; }

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

// Where the parts that may hold wildcards start: after a Windows device or
// long-path prefix (\\?\, \\.\), whose '?' is no wildcard.
size_t FirstWildcardPosition(const std::string& path) {
#ifdef _WIN32
  if (path.size() >= 4 && IsSeparator(path[0]) && IsSeparator(path[1]) && (path[2] == '?' || path[2] == '.') &&
      IsSeparator(path[3]))
    return 4;
#endif
  (void)path;
  return 0;
}

bool Exists(const std::string& path) {
  std::error_code ignored;
  return fs::exists(fs::u8path(path), ignored);
}

bool IsFolder(const std::string& path) {
  std::error_code ignored;
  return fs::is_directory(fs::u8path(path), ignored);
}

// The names in `folder` that `pattern` matches, in name order.
std::vector<std::string> MatchingNames(const std::string& folder, const std::string& pattern) {
  std::vector<std::string> names;
  std::error_code error;
  fs::directory_iterator entries(fs::u8path(folder.empty() ? "." : folder), error);
  if (error) return names;
  const bool dot_allowed = !pattern.empty() && pattern[0] == '.';
  for (const fs::directory_entry& entry : entries) {
    std::string name = entry.path().filename().u8string();
    if (name[0] == '.' && !dot_allowed) continue;
    if (MatchesWildcard(pattern, name)) names.push_back(name);
  }
  auto folded = [](const std::string& name) {
    std::u32string points = CodePoints(name);
    for (char32_t& c : points) c = Folded(c);
    return points;
  };
  std::sort(names.begin(), names.end(), [&](const std::string& a, const std::string& b) {
    const std::u32string fa = folded(a), fb = folded(b);
    return fa != fb ? fa < fb : a < b;
  });
  return names;
}

// Adds the existing paths that `path` matches to `found`; the parts before
// `start` are taken as typed, without wildcards.
void ExpandFrom(const std::string& path, size_t start, std::vector<std::string>& found) {
  const size_t wildcard = path.find_first_of("*?", start);
  if (wildcard == std::string::npos) {
    if (Exists(path)) found.push_back(path);
    return;
  }
  size_t part_start = wildcard;
  while (part_start > start && !IsSeparator(path[part_start - 1])) --part_start;
  size_t part_end = wildcard;
  while (part_end < path.size() && !IsSeparator(path[part_end])) ++part_end;
  const std::string base = path.substr(0, part_start);
  const std::string pattern = path.substr(part_start, part_end - part_start);
  const std::string rest = path.substr(part_end);  // with its separator
  for (const std::string& name : MatchingNames(base, pattern)) {
    const std::string matched = base + name;
    if (rest.empty()) {
      found.push_back(matched);
    } else if (IsFolder(matched)) {
      ExpandFrom(matched + rest, matched.size(), found);
    }
  }
}

// A path as a file argument: one starting with '-' would be read as an option.
std::string AsFileArgument(const std::string& path) { return path.size() > 1 && path[0] == '-' ? "./" + path : path; }

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | c >> 6);
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | c >> 12);
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | c >> 18);
    out += static_cast<char>(0x80 | (c >> 12 & 0x3F));
    out += static_cast<char>(0x80 | (c >> 6 & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// UTF-16 text (after its byte order mark) as UTF-8; false on a lone
// surrogate or an odd byte count.
bool Utf16ToUtf8(const std::string& bytes, bool little_endian, std::string& text) {
  if (bytes.size() % 2 != 0) return false;
  auto unit = [&](size_t i) -> char32_t {
    const unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    return little_endian ? (b << 8 | a) : (a << 8 | b);
  };
  for (size_t i = 0; i < bytes.size(); i += 2) {
    char32_t c = unit(i);
    if (c >= 0xD800 && c < 0xDC00 && i + 3 < bytes.size() && unit(i + 2) >= 0xDC00 && unit(i + 2) < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (unit(i + 2) - 0xDC00);
      i += 2;
    } else if (c >= 0xD800 && c < 0xE000) {
      return false;
    }
    AppendUtf8(text, c);
  }
  return true;
}

// Text that is not UTF-8, in the code page in which the command prompt
// writes what is redirected to a file (dir /b > list.txt), as UTF-8; false
// where there is no such code page or the text is not in it.
bool FromConsoleCodePage(std::string& text) {
#ifdef _WIN32
  const UINT code_page = GetOEMCP();
  const int size = static_cast<int>(text.size());
  int wide_size = MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
  if (wide_size <= 0) return false;
  std::wstring wide(static_cast<size_t>(wide_size), L'\0');
  MultiByteToWideChar(code_page, MB_ERR_INVALID_CHARS, text.data(), size, wide.data(), wide_size);
  int utf8_size = WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, nullptr, 0, nullptr, nullptr);
  std::string utf8(static_cast<size_t>(utf8_size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), wide_size, utf8.data(), utf8_size, nullptr, nullptr);
  text = utf8;
  return true;
#else
  (void)text;
  return false;
#endif
}

// The first line (from 1) that is not UTF-8; 0 when all are.
size_t FirstLineNotUtf8(const std::string& text) {
  size_t line = 1;
  for (size_t i = 0; i < text.size();) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    if (lead == '\n') ++line;
    const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 6 ? 2 : (lead >> 4) == 14 ? 3 : (lead >> 3) == 30 ? 4 : 0;
    if (length == 0 || i + length > text.size()) return line;
    for (size_t k = 1; k < length; ++k)
      if ((static_cast<unsigned char>(text[i + k]) >> 6) != 2) return line;
    i += length;
  }
  return 0;
}

// The pieces of an argument that joins several paths: at line breaks if
// it has any, otherwise at spaces. Empty pieces are dropped.
std::vector<std::string> JoinedPieces(const std::string& argument) {
  const char separator = argument.find('\n') != std::string::npos ? '\n' : ' ';
  std::vector<std::string> pieces;
  size_t start = 0;
  while (start <= argument.size()) {
    size_t end = argument.find(separator, start);
    if (end == std::string::npos) end = argument.size();
    std::string piece = argument.substr(start, end - start);
    if (!piece.empty() && piece.back() == '\r') piece.pop_back();
    if (!piece.empty()) pieces.push_back(piece);
    start = end + 1;
  }
  return pieces;
}

// The error for a file argument that names no file but holds paths that
// do (a list pasted into one argument); empty otherwise.
std::string JoinedPathsError(const std::string& argument) {
  if (argument.find_first_of(" \n") == std::string::npos || Exists(argument)) return std::string();
  std::vector<std::string> pieces = JoinedPieces(argument);
  if (pieces.size() < 2 || !Exists(pieces[0]) || !Exists(pieces[1])) return std::string();
  const bool lines = argument.find('\n') != std::string::npos;
  return "one argument holds " + std::to_string(pieces.size()) + " paths separated by " +
         (lines ? "line breaks" : "spaces") + " (" + pieces[0] + ", " + pieces[1] +
         ", ...); give each path as an argument of its own, or list them one a line in a file "
         "and give that file as @FILE";
}

bool IsIn(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// Expands one file argument into `out`; false, with `error`, on failure.
bool ExpandFileArgument(const std::string& argument, const CommandLineShape& shape, std::vector<std::string>& out,
                        std::string& error) {
  if (argument.size() > 1 && argument[0] == '@') {
    std::vector<std::string> listed;
    if (!ReadResponseFile(argument.substr(1), listed, error)) return false;
    for (const std::string& path : listed) out.push_back(AsFileArgument(path));
    return true;
  }
  if (shape.expand_wildcards && HasWildcard(argument.substr(FirstWildcardPosition(argument)))) {
    std::vector<std::string> matches;
    ExpandFrom(argument, FirstWildcardPosition(argument), matches);
    if (matches.empty()) matches.push_back(argument);
    for (const std::string& path : matches) out.push_back(AsFileArgument(path));
    return true;
  }
  error = JoinedPathsError(argument);
  if (!error.empty()) return false;
  out.push_back(argument);
  return true;
}

}  // namespace

bool MatchesWildcard(const std::string& pattern, const std::string& name) {
  return MatchFrom(CodePoints(pattern), 0, CodePoints(name), 0);
}

std::vector<std::string> ExpandWildcards(const std::string& pattern) {
  std::vector<std::string> found;
  ExpandFrom(pattern, FirstWildcardPosition(pattern), found);
  return found;
}

bool ReadResponseFile(const std::string& path, std::vector<std::string>& paths, std::string& error) {
  const std::string named = "the list @" + path;
  std::error_code status;
  const fs::path file = fs::u8path(path);
  if (!fs::exists(file, status)) {
    error = named + " cannot be read: no such file";
    return false;
  }
  if (fs::is_directory(file, status)) {
    error = named + " is a folder, not a file with one path a line";
    return false;
  }
  const std::uintmax_t size = fs::file_size(file, status);
  if (status || size > kMaxResponseFileSize) {
    error = named + (status ? " cannot be read" : " is larger than 64 MiB: no list of paths");
    return false;
  }
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    error = named + " cannot be read";
    return false;
  }
  std::string text;
  if (bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0) {
    if (!Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFF', text)) {
      error = named + " is not whole UTF-16 text; save it as UTF-8";
      return false;
    }
  } else {
    text = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 ? bytes.substr(3) : bytes;
    if (size_t line = FirstLineNotUtf8(text); line != 0 && !FromConsoleCodePage(text)) {
      error = named + " is not UTF-8 text (line " + std::to_string(line) + "); save it as UTF-8";
      return false;
    }
  }
  paths.clear();
  for (const std::string& line : JoinedPieces(text + "\n"))
    if (line.find_first_not_of(" \t") != std::string::npos) paths.push_back(line);
  if (paths.empty()) {
    error = named + " lists no file";
    return false;
  }
  return true;
}

bool ExpandFileArguments(std::vector<std::string>& arguments, const CommandLineShape& shape, std::string& error) {
  std::vector<std::string> expanded;
  bool options_done = false;
  for (size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (i == 0 && IsIn(shape.verbs, argument)) {
      expanded.push_back(argument);
    } else if (!options_done && argument == "--") {
      options_done = true;
      expanded.push_back(argument);
    } else if (!options_done && argument.size() > 1 && argument[0] == '-') {
      expanded.push_back(argument);
      if (IsIn(shape.options_with_value, argument) && i + 1 < arguments.size()) expanded.push_back(arguments[++i]);
    } else if (!ExpandFileArgument(argument, shape, expanded, error)) {
      return false;
    }
  }
  arguments = std::move(expanded);
  return true;
}
