// The table of file kinds, and the detection of a file's kind from its
// first bytes.
#include <cstring>

#include "files/file_kinds.h"
#include "xml/xml_document.h"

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
// With four kinds the macro expands to 0 +1 +1 +1 +1, so a kind added to the list without a row
// here stops the build.
static_assert(sizeof kKinds / sizeof kKinds[0] == 0 TAMARAK_FILE_KINDS(TAMARAK_FILE_KIND_COUNT),
              "a row for every file kind");
#undef TAMARAK_FILE_KIND_COUNT

// The binary form: a one-byte length (every header is shorter than 128
// bytes), then the header text.
bool DetectBinary(const std::string& head, FileKind& kind) {
  if (head.empty()) return false;
  // Goes through unsigned char because a byte above 127 could otherwise turn negative and become a
  // huge length. LcfSaveData needs a first byte of 11 and a head of at least 12 bytes.
  size_t length = static_cast<unsigned char>(head[0]);
  if (head.size() < 1 + length) return false;
  for (const FileKindFacts& facts : kKinds) {
    // The length alone cannot decide: LcfMapUnit and LcfMapTree both have 10 characters.
    if (std::strlen(facts.header) == length && head.compare(1, length, facts.header) == 0) {
      kind = facts.kind;
      return true;
    }
  }
  return false;
}

bool DetectDocument(const std::string& head, FileKind& kind) {
  return KindOfDocumentElement(XmlDocumentForm().RootElementOf(head), kind);
}

}  // namespace

const FileKindFacts& FactsOf(FileKind kind) {
  for (const FileKindFacts& facts : kKinds)
    if (facts.kind == kind) return facts;
  // A value outside the table gets the save row, so the returned reference is always valid.
  return kKinds[0];
}

// The whole name has to match, so LSDX or a cut-short LS finds no kind; `kind` is then left as it
// was.
bool KindOfDocumentElement(const std::string& element, FileKind& kind) {
  for (const FileKindFacts& facts : kKinds) {
    if (element == facts.document_root) {
      kind = facts.kind;
      return true;
    }
  }
  return false;
}

const char* FileKindName(FileKind kind) { return FactsOf(kind).name; }

const char* FileKindExtension(FileKind kind) { return FactsOf(kind).extension; }

bool DetectKind(const std::string& head, FileKind& kind, bool& is_document) {
  // A document that starts with '<' cannot pass as binary: read as a length, that byte is 60,
  // which no header has. is_document is set only on success.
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
