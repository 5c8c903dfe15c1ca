#include "temporary_names.h"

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
  if (target_name.empty() || name.size() != prefix.size() + kTemporaryRandomLength) return false;
  if (name.compare(0, prefix.size(), prefix) != 0) return false;
  for (size_t i = prefix.size(); i < name.size(); ++i)
    if (!IsLetterOrDigit(name[i])) return false;
  return true;
}

std::string FolderOf(const std::string& path) {
  size_t slash = LastSeparator(path);
  if (slash == std::string::npos) return ".";
  if (slash == 0) return path.substr(0, 1);
  return path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
  size_t slash = LastSeparator(path);
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace tamarak
