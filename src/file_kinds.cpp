// What tells the four file kinds apart: the header text of a binary file,
// the root element of a document, and the names people know them by.
#include <cstring>

#include "tamarak/files.h"

namespace tamarak {

namespace {

struct KindFacts {
  FileKind kind;
  const char* name;
  const char* extension;
  const char* header;
  const char* document_root;
};

const KindFacts kKinds[] = {
    {FileKind::kSave, "save", ".lsd", "LcfSaveData", "LSD"},
    {FileKind::kDatabase, "database", ".ldb", "LcfDataBase", "LDB"},
    {FileKind::kMap, "map", ".lmu", "LcfMapUnit", "LMU"},
    {FileKind::kMapTree, "map tree", ".lmt", "LcfMapTree", "LMT"},
};

const KindFacts& FactsOf(FileKind kind) {
  for (const KindFacts& facts : kKinds)
    if (facts.kind == kind) return facts;
  return kKinds[0];
}

// The binary form: a one-byte length (every header is shorter than 128
// bytes), then the header text.
bool DetectBinary(const std::string& head, FileKind& kind) {
  if (head.empty()) return false;
  size_t length = static_cast<unsigned char>(head[0]);
  if (head.size() < 1 + length) return false;
  for (const KindFacts& facts : kKinds) {
    if (std::strlen(facts.header) == length && head.compare(1, length, facts.header) == 0) {
      kind = facts.kind;
      return true;
    }
  }
  return false;
}

// Steps over what may come before the root element: a byte order mark,
// white space, the XML declaration, processing instructions, comments and
// a document type declaration. Returns the position of the root's '<', or
// npos.
size_t RootElementStart(const std::string& head) {
  size_t pos = head.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  while (pos < head.size()) {
    char c = head[pos];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      ++pos;
    } else if (head.compare(pos, 4, "<!--") == 0) {
      pos = head.find("-->", pos + 4);
      if (pos != std::string::npos) pos += 3;
    } else if (head.compare(pos, 2, "<?") == 0 || head.compare(pos, 2, "<!") == 0) {
      pos = head.find('>', pos + 2);
      if (pos != std::string::npos) pos += 1;
    } else {
      return c == '<' ? pos : std::string::npos;
    }
  }
  return std::string::npos;
}

bool DetectDocument(const std::string& head, FileKind& kind) {
  size_t start = RootElementStart(head);
  if (start == std::string::npos) return false;
  for (const KindFacts& facts : kKinds) {
    size_t length = std::strlen(facts.document_root);
    if (head.compare(start + 1, length, facts.document_root) != 0) continue;
    // The name must end there: "<LSDX" is no save. A head that ends with
    // the name is taken as its start.
    size_t end = start + 1 + length;
    char after = end < head.size() ? head[end] : '>';
    if (after == '>' || after == '/' || after == ' ' || after == '\t' || after == '\r' || after == '\n') {
      kind = facts.kind;
      return true;
    }
  }
  return false;
}

}  // namespace

const char* FileKindName(FileKind kind) { return FactsOf(kind).name; }

const char* FileKindExtension(FileKind kind) { return FactsOf(kind).extension; }

bool DetectKind(const std::string& head, FileKind& kind, bool& is_document) {
  if (DetectBinary(head, kind)) {
    is_document = false;
    return true;
  }
  if (DetectDocument(head, kind)) {
    is_document = true;
    return true;
  }
  return false;
}

}  // namespace tamarak
