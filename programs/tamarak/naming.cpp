/*
 * Works out output paths and folders from the text of a path alone, without asking the file
 * system. Both public functions cut the path where NameStart finds its last part.
 */
#include "naming.h"

#include <cctype>

namespace {

// Names on Windows ignore case, and games ship MAP0001.LMU as well as
// Map0001.lmu.
bool EndsWith(const std::string& name, const std::string& end) {
  if (name.size() < end.size()) return false;
  for (size_t i = 0; i < end.size(); ++i) {
    // tolower is undefined for negative values, which a plain char holding a non-ASCII byte can
    // have.
    unsigned char a = static_cast<unsigned char>(name[name.size() - end.size() + i]);
    unsigned char b = static_cast<unsigned char>(end[i]);
    if (std::tolower(a) != std::tolower(b)) return false;
  }
  return true;
}

bool IsSeparator(char c) {
#ifdef _WIN32
  return c == '/' || c == '\\';
#else
  return c == '/';
#endif
}

size_t NameStart(const std::string& path) {
  for (size_t i = path.size(); i > 0; --i)
    if (IsSeparator(path[i - 1])) return i;
#ifdef _WIN32
  if (path.size() >= 2 && path[1] == ':') return 2;  // "C:Save01.lsd"
#endif
  return 0;
}

// Letter case is ignored but kept: "MAP0001.LMU.XML" loses its last four characters, and
// "MAP0001.LMU" already ends in the map extension, so none is added.
std::string BinaryName(const std::string& document, tamarak::FileKind kind) {
  const std::string extension = tamarak::FileKindExtension(kind);
  std::string rest = EndsWith(document, ".xml") ? document.substr(0, document.size() - 4) : document;
  return EndsWith(rest, extension) ? rest : rest + extension;
}

}  // namespace

std::string OutputName(const std::string& input, tamarak::FileKind kind, bool to_document,
                       const std::string& directory) {
  std::string name = to_document ? input + ".xml" : BinaryName(input, kind);
  if (directory.empty()) return name;
  // With directory "out", "game/Map0001.lmu" unpacks to "out/Map0001.lmu.xml": the input's own
  // folder is dropped.
  std::string base = name.substr(NameStart(name));
  return IsSeparator(directory.back()) ? directory + base : directory + "/" + base;
}

std::string FolderOf(const std::string& path) {
  size_t start = NameStart(path);
  if (start == 0) return ".";
  if (!IsSeparator(path[start - 1])) return path.substr(0, start);  // "C:" of "C:Save01.lsd"
  // The root keeps its separator: "/" of "/Save01.lsd", "C:\" of "C:\Save01.lsd".
  if (start == 1 || (start == 3 && path[1] == ':')) return path.substr(0, start);
  // For "game/Map0001.lmu" the name starts at 5, so the first 4 characters, "game", remain.
  return path.substr(0, start - 1);
}
