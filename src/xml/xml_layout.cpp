#include "xml/xml_layout.h"

#include <cstdio>
#include <cstdlib>

#include "xml/xml_reader.h"

namespace tamarak {
namespace xml_layout {

std::string ChunkIdText(int32_t id) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%02X", static_cast<unsigned>(id));
  return text;
}

bool ReadChunkId(const std::string& text, int32_t& id) {
  const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const size_t start = hex ? 2 : 0;
  if (text.size() == start || text.size() - start > 10) return false;
  uint64_t value = 0;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    int digit = c >= '0' && c <= '9' ? c - '0' : hex && c >= 'a' && c <= 'f' ? c - 'a' + 10
                                                 : hex && c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
    if (digit < 0) return false;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(digit);
  }
  // Every 32-bit id the binary reader can meet is written, as unsigned hex,
  // those that come out negative in an int32 included.
  if (value == 0 || value > UINT32_MAX) return false;
  id = static_cast<int32_t>(static_cast<uint32_t>(value));
  return true;
}

std::vector<std::string> Words(const char* text) {
  std::vector<std::string> words;
  std::string word;
  for (const char* p = text;; ++p) {
    if (*p == ' ' || *p == '\t' || *p == '\n' || *p == '\r' || *p == '\0') {
      if (!word.empty()) words.push_back(word);
      word.clear();
      if (*p == '\0') break;
    } else {
      word += *p;
    }
  }
  return words;
}

const char* FindAttribute(const char** attributes, const char* name) {
  for (const char** attribute = attributes; attribute && attribute[0] && attribute[1]; attribute += 2)
    if (std::strcmp(attribute[0], name) == 0) return attribute[1];
  return nullptr;
}

bool HasRecordAdditions(const char** attributes) {
  for (const char* name : {kStoredDefaults, kChunkOrder, kWithoutSize, kNotStored})
    if (FindAttribute(attributes, name)) return true;
  return false;
}

void ReportBadAddition(XmlInput& reader, const char* where, const char* addition, const std::string& text,
                       const char* why) {
  // Long texts (a whole chunk) are shortened; the record names them.
  const size_t kShown = 40;
  std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
  reader.Error("Unreadable %s '%s' in %s: %s", addition, shown.c_str(), where, why);
}

}  // namespace xml_layout
}  // namespace tamarak
