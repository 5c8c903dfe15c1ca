/*
 * Makes and recognises the random ending of temporary file names, and splits paths as plain text
 * without asking the file system. Every letter RandomTemporaryLetters draws must pass
 * IsLetterOrDigit, or IsTemporaryOf would miss leftovers. The path functions all cut at
 * LastSeparator, so they agree on where the name begins.
 */
#include "temporary_names.h"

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

bool IsTemporaryOf(const std::string& name, const std::string& target_name) {
  const std::string prefix = target_name + kTemporarySuffix;
  // For the target "a.lmu" only names of 5 + 5 + 6 = 16 characters go on; an empty target would
  // otherwise claim a bare ".tmp-abc123".
  if (target_name.empty() || name.size() != prefix.size() + kTemporaryRandomLength) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (!IsLetterOrDigit(name[i])) return false;
  return true;
}

std::string RandomTemporaryLetters() {
  static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  // The clock keeps two processes whose random devices agree apart; a name
  // that is taken anyway is tried again by the caller.
  // A thread_local object must have no destructor to run (thread_owned.h).
  static_assert(std::is_trivially_destructible<std::mt19937>::value, "the generator needs no destructor");
  // One generator per thread, seeded on its first call, needs no lock.
  static thread_local std::mt19937 random(
      std::random_device{}() ^ static_cast<unsigned>(std::chrono::steady_clock::now().time_since_epoch().count()));
  std::string letters;
  // The - 1 leaves out the terminating zero, so the index stays within 0 to 61.
  for (size_t i = 0; i < kTemporaryRandomLength; ++i) letters += kAlphabet[random() % (sizeof kAlphabet - 1)];
  return letters;
}

std::string FolderOf(const std::string& path) {
  size_t slash = LastSeparator(path);
  if (slash == std::string::npos) return ".";
  // "/b" lies in the root "/"; the general case would give an empty folder.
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
  // Keeping the separator makes the root need no case of its own.
  return slash == std::string::npos ? name : path.substr(0, slash + 1) + name;
}

}  // namespace tamarak
