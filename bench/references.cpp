#include "references.h"

#include <expat.h>

#include <algorithm>
#include <cstring>

namespace bench {

namespace {

constexpr int kMaxBerWidth = 5;

// One number from `p`, never past `end`; `width` and `last` say how it
// ended, for the values the encoder writes back. Most numbers of a real
// file are one byte, which a plain decoder takes first.
inline uint64_t ReadBer(const unsigned char*& p, const unsigned char* end, int& width, unsigned& last) {
  last = *p++;
  width = 1;
  if (last < 0x80) return last;
  uint64_t value = last & 0x7F;
  while ((last & 0x80) && width < kMaxBerWidth && p < end) {
    last = *p++;
    value = (value << 7) | (last & 0x7F);
    ++width;
  }
  return value;
}

inline const unsigned char* Begin(std::string_view bytes) {
  return reinterpret_cast<const unsigned char*>(bytes.data());
}

}  // namespace

uint64_t BerDecodeSum(std::string_view bytes, size_t& count) {
  const unsigned char* p = Begin(bytes);
  const unsigned char* end = p + bytes.size();
  uint64_t sum = 0;
  count = 0;
  int width;
  unsigned last;
  while (p < end) {
    sum += ReadBer(p, end, width, last);
    ++count;
  }
  return sum;
}

std::vector<BerValue> BerValues(std::string_view bytes) {
  const unsigned char* p = Begin(bytes);
  const unsigned char* end = p + bytes.size();
  std::vector<BerValue> values;
  int width;
  unsigned last;
  while (p < end) {
    uint64_t bits = ReadBer(p, end, width, last);
    values.push_back({bits, static_cast<uint8_t>(width), (last & 0x80) != 0});
  }
  return values;
}

void BerEncode(const std::vector<BerValue>& values, std::string& out) {
  size_t size = 0;
  for (const BerValue& value : values) size += value.width;
  out.resize(size);
  char* q = out.data();
  for (const BerValue& value : values) {
    if (value.width == 1 && !value.open) {  // most of them, as in decoding
      *q++ = static_cast<char>(value.bits);
      continue;
    }
    for (int shift = 7 * (value.width - 1); shift >= 0; shift -= 7) {
      unsigned byte = (value.bits >> shift) & 0x7F;
      if (shift > 0 || value.open) byte |= 0x80;
      *q++ = static_cast<char>(byte);
    }
  }
}

namespace {

// The writer turns a control byte into a character of the private use
// area, U+E000 + byte, and marks a real character of U+E000 to U+E03F with
// U+E03F in front. Expat hands both back as UTF-8; this undoes that, so
// that the pieces hold what the writer was given.
std::string WriterText(const std::string& parsed) {
  std::string text;
  text.reserve(parsed.size());
  for (size_t i = 0; i < parsed.size(); ++i) {
    auto at = [&](size_t k) { return k < parsed.size() ? static_cast<unsigned char>(parsed[k]) : 0u; };
    bool private_use = at(i) == 0xEE && at(i + 1) == 0x80 && i + 2 < parsed.size();
    if (private_use && at(i + 2) == 0xBF && at(i + 3) == 0xEE && at(i + 4) == 0x80) {
      text.append(parsed, i + 3, 3);
      i += 5;
    } else if (private_use && at(i + 2) < 0xA0) {
      text += static_cast<char>(at(i + 2) - 0x80);
      i += 2;
    } else {
      text += parsed[i];
    }
  }
  return text;
}

std::string AttributeMarkup(const char** attributes) {
  std::string markup;
  for (const char** a = attributes; *a; a += 2) {
    markup += ' ';
    markup += a[0];
    markup += "=\"";
    for (const char* c = a[1]; *c; ++c) {
      switch (*c) {
        case '&': markup += "&amp;"; break;
        case '<': markup += "&lt;"; break;
        case '>': markup += "&gt;"; break;
        case '"': markup += "&quot;"; break;
        default: markup += *c;
      }
    }
    markup += '"';
  }
  return markup;
}

struct Preparing {
  XML_Parser parser;
  PreparedDocument* document;
  std::string_view xml;
  std::vector<size_t> open;  // indices of the pieces of the open elements
};

void OnStart(void* data, const char* name, const char** attributes) {
  auto& state = *static_cast<Preparing*>(data);
  auto& pieces = state.document->pieces;
  if (state.open.empty()) {
    state.document->prolog = std::string(state.xml.substr(0, size_t(XML_GetCurrentByteIndex(state.parser))));
  } else if (pieces[state.open.back()].kind == DocumentPiece::kLeaf) {
    pieces[state.open.back()].kind = DocumentPiece::kOpen;  // its text was the indentation
    pieces[state.open.back()].text.clear();
  }
  state.open.push_back(pieces.size());
  pieces.push_back({DocumentPiece::kLeaf, uint32_t(state.open.size() - 1), name, AttributeMarkup(attributes), {}});
}

void OnText(void* data, const char* text, int length) {
  auto& state = *static_cast<Preparing*>(data);
  DocumentPiece& top = state.document->pieces[state.open.back()];
  if (top.kind == DocumentPiece::kLeaf) top.text.append(text, size_t(length));
}

void OnEnd(void* data, const char*) {
  auto& state = *static_cast<Preparing*>(data);
  auto& pieces = state.document->pieces;
  DocumentPiece& top = pieces[state.open.back()];
  if (top.kind == DocumentPiece::kLeaf) {
    top.text = WriterText(top.text);
  } else {
    DocumentPiece close{DocumentPiece::kClose, top.depth, top.name, {}, {}};
    pieces.push_back(std::move(close));
  }
  state.open.pop_back();
}

// Appends by copying into room the string already has, growing it by
// doubling, as a serializer's buffered writer does; the string is cut to
// what was written at the end.
class Output {
 public:
  explicit Output(std::string& out) : out_(out) {}
  ~Output() { out_.resize(used_); }
  void Put(const char* text, size_t length) {
    if (out_.size() - used_ < length) out_.resize(std::max(2 * out_.size(), used_ + length));
    std::memcpy(&out_[used_], text, length);
    used_ += length;
  }
  void Put(char c) { Put(&c, 1); }

 private:
  std::string& out_;
  size_t used_ = 0;
};

void Put(Output& out, const char* text, size_t length) { out.Put(text, length); }
void Put(Output& out, const unsigned char* from, const unsigned char* to) {
  out.Put(reinterpret_cast<const char*>(from), size_t(to - from));
}

void PutSpaces(Output& out, size_t count) {
  static const std::string kSpaces(256, ' ');
  for (; count > kSpaces.size(); count -= kSpaces.size()) out.Put(kSpaces.data(), kSpaces.size());
  out.Put(kSpaces.data(), count);
}

// The bytes the writer does not copy as they are: markup, control bytes
// but the tab, and the lead byte of a character it may mark. A table, as a
// serializer scans text, rather than a chain of comparisons.
struct Special {
  bool byte[256] = {};
  constexpr Special() {
    for (int c = 0; c < 0x20; ++c) byte[c] = c != '\t';
    byte[int('&')] = byte[int('<')] = byte[int('>')] = byte[0xEE] = true;
  }
};
constexpr Special kSpecial;

// The first byte from `p` that is not copied as it is, or `end`.
inline const unsigned char* NextSpecial(const unsigned char* p, const unsigned char* end) {
  while (p < end && !kSpecial.byte[*p]) ++p;
  return p;
}

// The writer's escaping, byte for byte (see WriterText).
void PutEscaped(Output& out, const std::string& value) {
  static const char kHex[] = "0123456789abcdef";
  const unsigned char* plain = Begin(value);
  const unsigned char* end = plain + value.size();
  for (const unsigned char* p = NextSpecial(plain, end); p < end; p = NextSpecial(p + 1, end)) {
    unsigned char c = *p;
    if (c == 0xEE) {
      if (end - p > 2 && p[1] == 0x80) {
        Put(out, plain, p);
        plain = p;
        Put(out, "&#xe03f;", 8);
        p += 2;
      }
      continue;
    }
    Put(out, plain, p);
    plain = p + 1;
    if (c == '&') {
      Put(out, "&amp;", 5);
    } else if (c == '<') {
      Put(out, "&lt;", 4);
    } else if (c == '>') {
      Put(out, "&gt;", 4);
    } else {
      char reference[] = {'&', '#', 'x', 'e', '0', kHex[c >> 4], kHex[c & 15], ';'};
      Put(out, reference, sizeof reference);
    }
  }
  Put(out, plain, end);
}

void PutTag(Output& out, const DocumentPiece& piece, bool closing) {
  PutSpaces(out, piece.depth);
  out.Put(closing ? "</" : "<", closing ? 2 : 1);
  out.Put(piece.name.data(), piece.name.size());
  if (!closing) out.Put(piece.attributes.data(), piece.attributes.size());
  out.Put('>');
}

}  // namespace

bool PrepareDocument(std::string_view xml, PreparedDocument& out) {
  out = {};
  Preparing state{XML_ParserCreate("UTF-8"), &out, xml, {}};
  XML_SetUserData(state.parser, &state);
  XML_SetElementHandler(state.parser, OnStart, OnEnd);
  XML_SetCharacterDataHandler(state.parser, OnText);
  bool ok = XML_Parse(state.parser, xml.data(), static_cast<int>(xml.size()), 1) != XML_STATUS_ERROR;
  XML_ParserFree(state.parser);
  return ok;
}

void WritePieces(const PreparedDocument& document, std::string& text) {
  Output out(text);
  out.Put(document.prolog.data(), document.prolog.size());
  for (const DocumentPiece& piece : document.pieces) {
    if (piece.kind == DocumentPiece::kClose) {
      PutTag(out, piece, true);
    } else {
      PutTag(out, piece, false);
      if (piece.kind == DocumentPiece::kLeaf) {
        PutEscaped(out, piece.text);
        out.Put("</", 2);
        out.Put(piece.name.data(), piece.name.size());
        out.Put('>');
      }
    }
    out.Put('\n');
  }
}

bool ExpatParse(std::string_view xml) {
  XML_Parser parser = XML_ParserCreate("UTF-8");
  XML_SetElementHandler(parser, [](void*, const char*, const char**) {}, [](void*, const char*) {});
  XML_SetCharacterDataHandler(parser, [](void*, const char*, int) {});
  bool ok = XML_Parse(parser, xml.data(), static_cast<int>(xml.size()), 1) != XML_STATUS_ERROR;
  XML_ParserFree(parser);
  return ok;
}

}  // namespace bench
