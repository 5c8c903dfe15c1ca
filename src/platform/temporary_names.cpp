/*
 * Builds names for temporary files and recognises them again by measuring from the end. The base
 * that TemporaryBase cuts is the one TemporaryBaseOf must give back, so both rely on the same tail
 * length. The path helpers work on the text alone and ask the file system nothing.
 */
#include "platform/temporary_names.h"

#include <chrono>
#include <random>
#include <type_traits>

namespace tamarak {

namespace {
bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

size_t LastSeparator(const std::string& path) {
#ifdef _WIN32
  return path.find_last_of("/\\");
#else
  return path.rfind('/');
#endif
}
}  // namespace

namespace {
// The characters a temporary name adds to its base.
constexpr size_t kTemporaryTail = sizeof kTemporaryMarker - 1 + kTemporaryRandomLength + sizeof kTemporaryEnding - 1;

bool EndsWith(const std::string& text, const char* ending) {
  const std::string end = ending;
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// A UTF-8 continuation byte: cutting before one would split a character.
bool ContinuesACharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }
}  // namespace

std::string TemporaryBase(const std::string& target_name, size_t max_name) {
  if (target_name.size() + kTemporaryTail <= max_name) return target_name;
  // The tail is 10 + 12 + 4 = 26 bytes, so a limit of 255 leaves 229 for the base. If the byte at
  // index 229 continues a character, the loop steps back to that character's first byte and drops
  // it whole. A limit of 26 or less gives an empty base instead of wrapping around.
  size_t length = max_name > kTemporaryTail ? max_name - kTemporaryTail : 0;
  while (length > 0 && ContinuesACharacter(target_name[length])) --length;
  return target_name.substr(0, length);
}

std::string NewTemporaryName(const std::string& target_name, size_t max_name) {
  return TemporaryBase(target_name, max_name) + kTemporaryMarker + RandomTemporaryLetters() + kTemporaryEnding;
}

std::string TemporaryBaseOf(const std::string& name) {
  // A name of 26 bytes or fewer has no room for a base, and ruling it out first keeps the
  // subtraction below from wrapping.
  if (name.size() <= kTemporaryTail || !EndsWith(name, kTemporaryEnding)) return std::string();
  // Counted from the end, so a target whose own name contains the marker still gives its full
  // base.
  const size_t marker = name.size() - kTemporaryTail;
  if (name.compare(marker, sizeof kTemporaryMarker - 1, kTemporaryMarker) != 0) return std::string();
  const size_t letters = marker + sizeof kTemporaryMarker - 1;
  for (size_t i = letters; i < letters + kTemporaryRandomLength; ++i)
    if (!IsLetterOrDigit(name[i])) return std::string();
  return name.substr(0, marker);
}

bool IsTemporaryOf(const std::string& name, const std::string& base) {
  // Ordinary names give an empty base too, so without the first test an empty `base` would match
  // them.
  return !base.empty() && TemporaryBaseOf(name) == base;
}

std::string RandomTemporaryLetters() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The clock keeps two processes whose random devices agree apart; a name
  // that is taken anyway is tried again by the caller.
  // A thread_local object must have no destructor to run (thread_owned.h).
  static_assert(std::is_trivially_destructible<std::mt19937>::value, "the generator needs no destructor");
  static thread_local std::mt19937 random(
      std::random_device{}() ^ static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string letters;
  for (size_t i = 0; i < kTemporaryRandomLength; ++i) letters += kAlphabet[random() % (sizeof kAlphabet - 1)];
  return letters;
}

std::string FolderOf(const std::string& path) {
  size_t slash = LastSeparator(path);
  if (slash == std::string::npos) return ".";
  // For "/b" the folder is the root itself; cutting before the separator would leave an empty
  // string.
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderPhrase(const std::string& folder) {
  return folder == "." ? "the current folder" : "the folder " + folder;
}

std::string SiblingPath(const std::string& path, const std::string& name) {
  size_t slash = LastSeparator(path);
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

}  // namespace tamarak
