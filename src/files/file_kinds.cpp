// The table of file kinds, and the detection of a file's kind from its
// first bytes.
#include <cstring>

#include "files/file_kinds.h"

namespace tamarak {

namespace {

// One row per kind of TAMARAK_FILE_KINDS, in its order.
const FileKindFacts kKinds[] = {
    {FileKind::kSave, "save", ".lsd", "LcfSaveData", "LSD", "Couldn't find %s save file.\n",
     "%s is not a valid game save.\n", "%s holds no Save element.\n"},
    {FileKind::kDatabase, "database", ".ldb", "LcfDataBase", "LDB", "Couldn't find %s database file.\n",
     "%s is not a valid database file.\n", "%s holds no Database element.\n"},
    {FileKind::kMap, "map", ".lmu", "LcfMapUnit", "LMU", "Couldn't find %s map file.\n",
     "%s is not a valid map file.\n", "%s holds no Map element.\n"},
    {FileKind::kMapTree, "map tree", ".lmt", "LcfMapTree", "LMT", "Couldn't find %s map tree file.\n",
     "%s is not a valid map tree file.\n", "%s holds no TreeMap element.\n"},
};

#define TAMARAK_FILE_KIND_COUNT(kind, Root) +1
static_assert(sizeof kKinds / sizeof kKinds[0] == 0 TAMARAK_FILE_KINDS(TAMARAK_FILE_KIND_COUNT),
              "a row for every file kind");
#undef TAMARAK_FILE_KIND_COUNT

// The binary form: a one-byte length (every header is shorter than 128
// bytes), then the header text.
bool DetectBinary(const std::string& head, FileKind& kind) {
  if (head.empty()) return false;
  size_t length = static_cast<unsigned char>(head[0]);
  if (head.size() < 1 + length) return false;
  for (const FileKindFacts& facts : kKinds) {
    if (std::strlen(facts.header) == length && head.compare(1, length, facts.header) == 0) {
      kind = facts.kind;
      return true;
    }
  }
  return false;
}

// The end of a document type declaration that starts at `pos`: its '>',
// stepping over an internal subset in brackets and over what may hold a
// '>' or ']' of its own there (quoted values, comments, processing
// instructions). npos when the head ends first.
size_t DoctypeEnd(const std::string& head, size_t pos) {
  int depth = 0;
  for (pos += 2; pos < head.size(); ++pos) {
    char c = head[pos];
    if (c == '"' || c == '\'') {
      pos = head.find(c, pos + 1);
    } else if (head.compare(pos, 4, "<!--") == 0) {
      pos = head.find("-->", pos + 4);
      if (pos != std::string::npos) pos += 2;
    } else if (head.compare(pos, 2, "<?") == 0) {
      pos = head.find("?>", pos + 2);
      if (pos != std::string::npos) pos += 1;
    } else if (c == '[') {
      ++depth;
    } else if (c == ']') {
      --depth;
    } else if (c == '>' && depth <= 0) {
      return pos;
    }
    if (pos == std::string::npos) break;
  }
  return std::string::npos;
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
    } else if (head.compare(pos, 2, "<!") == 0) {
      pos = DoctypeEnd(head, pos);
      if (pos != std::string::npos) pos += 1;
    } else if (head.compare(pos, 2, "<?") == 0) {
      pos = head.find("?>", pos + 2);
      if (pos != std::string::npos) pos += 2;
    } else {
      return c == '<' ? pos : std::string::npos;
    }
  }
  return std::string::npos;
}

// A document in UTF-16 (with its byte order mark, or without one, starting
// with '<' as the parser recognises it), given as its ASCII characters, one
// byte each; every other character becomes 0x80, which no name or markup
// that the search looks for contains. A head in any other form is returned
// as it is.
std::string AsciiOfUtf16(const std::string& head) {
  auto at = [&head](size_t i) { return static_cast<unsigned char>(head[i]); };
  if (head.size() < 2) return head;
  bool little;
  size_t start = 0;
  if (at(0) == 0xFF && at(1) == 0xFE) {
    little = true;
    start = 2;
  } else if (at(0) == 0xFE && at(1) == 0xFF) {
    little = false;
    start = 2;
  } else if (at(0) == '<' && at(1) == 0) {
    little = true;
  } else if (at(0) == 0 && at(1) == '<') {
    little = false;
  } else {
    return head;
  }
  std::string ascii;
  ascii.reserve(head.size() / 2);
  for (size_t i = start; i + 1 < head.size(); i += 2) {
    unsigned unit = little ? at(i) | at(i + 1) << 8 : at(i) << 8 | at(i + 1);
    ascii += unit < 0x80 ? static_cast<char>(unit) : '\x80';
  }
  return ascii;
}

bool DetectDocument(const std::string& text, FileKind& kind) {
  const std::string head = AsciiOfUtf16(text);
  size_t start = RootElementStart(head);
  if (start == std::string::npos) return false;
  for (const FileKindFacts& facts : kKinds) {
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

const FileKindFacts& FactsOf(FileKind kind) {
  for (const FileKindFacts& facts : kKinds)
    if (facts.kind == kind) return facts;
  return kKinds[0];
}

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
