// The four file kinds: their names, extensions, and how a file's first
// bytes tell its kind.
#include <cstring>

#include "tamarak/files.h"

namespace tamarak {

namespace {

struct KindInfo {
  FileKind kind;
  const char* name;
  const char* extension;
  const char* header;         // of the binary file, after its length byte
  const char* document_root;  // of the XML document
};

const KindInfo kKinds[] = {
    {FileKind::kSave, "save", ".lsd", "LcfSaveData", "LSD"},
    {FileKind::kDatabase, "database", ".ldb", "LcfDataBase", "LDB"},
    {FileKind::kMap, "map", ".lmu", "LcfMapUnit", "LMU"},
    {FileKind::kMapTree, "map tree", ".lmt", "LcfMapTree", "LMT"},
};

const KindInfo& InfoOf(FileKind kind) {
  for (const KindInfo& info : kKinds)
    if (info.kind == kind) return info;
  return kKinds[0];
}

bool IsNameChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '.' || c == ':';
}

// The name of the first element of a document: after a byte order mark,
// white space, the XML declaration, comments and a document type.
bool FirstElementName(const std::string& head, std::string& name) {
  size_t pos = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  for (;;) {
    pos = head.find_first_not_of(" \t\r\n", pos);
    if (pos == std::string::npos || head[pos] != '<') return false;
    if (head.compare(pos, 4, "<!--") == 0) {
      pos = head.find("-->", pos);
      if (pos == std::string::npos) return false;
      pos += 3;
    } else if (head.compare(pos, 2, "<?") == 0 || head.compare(pos, 2, "<!") == 0) {
      pos = head.find('>', pos);
      if (pos == std::string::npos) return false;
      ++pos;
    } else {
      size_t end = pos + 1;
      while (end < head.size() && IsNameChar(head[end])) ++end;
      name = head.substr(pos + 1, end - pos - 1);
      return !name.empty();
    }
  }
}

}  // namespace

const char* FileKindName(FileKind kind) { return InfoOf(kind).name; }
const char* FileKindExtension(FileKind kind) { return InfoOf(kind).extension; }

bool DetectKind(const std::string& head, FileKind& kind, bool& is_document) {
  for (const KindInfo& info : kKinds) {
    size_t length = std::strlen(info.header);
    if (head.size() > length && static_cast<unsigned char>(head[0]) == length &&
        head.compare(1, length, info.header) == 0) {
      kind = info.kind;
      is_document = false;
      return true;
    }
  }
  std::string root;
  if (!FirstElementName(head, root)) return false;
  for (const KindInfo& info : kKinds) {
    if (root == info.document_root) {
      kind = info.kind;
      is_document = true;
      return true;
    }
  }
  return false;
}

}  // namespace tamarak
