#include "references.h"

#include <expat.h>

namespace bench {

namespace {

constexpr int kMaxBerWidth = 5;

// One number from `p`, never past `end`; `width` and `last` say how it
// ended, for the values the encoder writes back.
inline uint64_t ReadBer(const unsigned char*& p, const unsigned char* end, int& width, unsigned& last) {
  uint64_t value = 0;
  width = 0;
  do {
    last = *p++;
    value = (value << 7) | (last & 0x7F);
    ++width;
  } while ((last & 0x80) && width < kMaxBerWidth && p < end);
  return value;
}

const unsigned char* Begin(std::string_view bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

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

void Put(std::string& out, const char* text, size_t length) { out.append(text, length); }

// The writer's escaping, byte for byte (see WriterText).
void PutEscaped(std::string& out, const std::string& value) {
  static const char kHex[] = "0123456789abcdef";
  const char* text = value.data();
  size_t length = value.size();
  size_t plain = 0;
  for (size_t i = 0; i < length; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == 0xEE && i + 2 < length && static_cast<unsigned char>(text[i + 1]) == 0x80) {
      Put(out, text + plain, i - plain);
      plain = i;
      Put(out, "&#xe03f;", 8);
      i += 2;
      continue;
    }
    if ((c >= 0x20 && c != '&' && c != '<' && c != '>') || c == '\t') continue;
    Put(out, text + plain, i - plain);
    plain = i + 1;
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
  Put(out, text + plain, length - plain);
}

void PutTag(std::string& out, const DocumentPiece& piece, bool closing) {
  out.append(piece.depth, ' ');
  out += closing ? "</" : "<";
  out += piece.name;
  if (!closing) out += piece.attributes;
  out += '>';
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

void WritePieces(const PreparedDocument& document, std::string& out) {
  out.clear();
  out += document.prolog;
  for (const DocumentPiece& piece : document.pieces) {
    if (piece.kind == DocumentPiece::kClose) {
      PutTag(out, piece, true);
    } else {
      PutTag(out, piece, false);
      if (piece.kind == DocumentPiece::kLeaf) {
        PutEscaped(out, piece.text);
        out += "</";
        out += piece.name;
        out += '>';
      }
    }
    out += '\n';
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
