#include "tamarak/text_encoding.h"

#include <iconv.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <memory>
#include <unordered_map>

#include "tamarak/ini_file.h"

namespace tamarak {

namespace {

constexpr int kUtf8 = 65001;
// The empty encoding means the system's ANSI code page; on a platform
// without one we take Western European, the code page of most games that
// do not name theirs.
constexpr int kDefaultCodePage = 1252;
const char kReplacementUtf8[] = "\xEF\xBF\xBD";

bool IsSingleByte(int code_page) { return code_page == 874 || (code_page >= 1250 && code_page <= 1258); }

const char* IconvName(int code_page) {
  switch (code_page) {
    case 874: return "CP874";
    case 932: return "CP932";
    case 936: return "CP936";
    case 949: return "CP949";
    case 950: return "CP950";
    case 1250: return "CP1250";
    case 1251: return "CP1251";
    case 1252: return "CP1252";
    case 1253: return "CP1253";
    case 1254: return "CP1254";
    case 1255: return "CP1255";
    case 1256: return "CP1256";
    case 1257: return "CP1257";
    case 1258: return "CP1258";
    default: return nullptr;
  }
}

void AppendUtf8(std::string& out, uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// Decodes one UTF-8 character at text[i]; returns its length, or 0 when the
// bytes there are no valid UTF-8 (overlong forms and surrogates included).
size_t DecodeUtf8(const std::string& text, size_t i, uint32_t& code) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint8_t lead = byte(i);
  size_t length;
  uint32_t min;
  if (lead < 0x80) {
    code = lead;
    return 1;
  } else if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, min = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, min = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, min = 0x10000;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  for (size_t k = 1; k < length; ++k) {
    if ((byte(i + k) & 0xC0) != 0x80) return 0;
    code = code << 6 | (byte(i + k) & 0x3F);
  }
  if (code < min || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return 0;
  return length;
}

bool IsAscii(const std::string& text) {
  for (char c : text)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// UTF-8 with every invalid sequence replaced by U+FFFD.
std::string ValidUtf8(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t code;
    size_t length = DecodeUtf8(text, i, code);
    if (length == 0) {
      out += kReplacementUtf8;
      ++i;
    } else {
      out.append(text, i, length);
      i += length;
    }
  }
  return out;
}

// One code page as the converter needs it. Single-byte pages are tables
// (every byte has a character, so every byte comes back after a round trip);
// the others go through iconv descriptors opened once and reused.
class CodePage {
 public:
  explicit CodePage(int number) {
    const char* name = IconvName(number);
    std::string fallback = "CP" + std::to_string(number);
    if (!name) name = fallback.c_str();
    to_utf8_ = iconv_open("UTF-8", name);
    from_utf8_ = iconv_open(name, "UTF-8");
    supported_ = to_utf8_ != kNone && from_utf8_ != kNone;
    if (supported_ && IsSingleByte(number)) BuildTable();
  }
  ~CodePage() {
    if (to_utf8_ != kNone) iconv_close(to_utf8_);
    if (from_utf8_ != kNone) iconv_close(from_utf8_);
  }
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;

  bool Supported() const { return supported_; }

  std::string ToUtf8(const std::string& text) {
    if (table_) {
      std::string out;
      out.reserve(text.size() * 2);
      for (char c : text) AppendUtf8(out, decode_[static_cast<uint8_t>(c)]);
      return out;
    }
    return Run(to_utf8_, text, kReplacementUtf8, /*utf8_input=*/false);
  }

  std::string FromUtf8(const std::string& text) {
    if (table_) {
      std::string out;
      out.reserve(text.size());
      for (size_t i = 0; i < text.size();) {
        uint32_t code;
        size_t length = DecodeUtf8(text, i, code);
        auto found = length ? encode_.find(code) : encode_.end();
        out += found == encode_.end() ? '?' : static_cast<char>(found->second);
        i += length ? length : 1;
      }
      return out;
    }
    return Run(from_utf8_, text, "?", /*utf8_input=*/true);
  }

 private:
  static inline const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

  // Converts with iconv, replacing what it cannot convert and going on.
  static std::string Run(iconv_t cd, const std::string& text, const char* replacement, bool utf8_input) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    std::string out(text.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(text.data());
    size_t in_left = text.size();
    size_t done = 0;
    while (in_left > 0) {
      char* out_ptr = &out[done];
      size_t out_left = out.size() - done;
      size_t result = iconv(cd, &in, &in_left, &out_ptr, &out_left);
      done = out.size() - out_left;
      if (result != static_cast<size_t>(-1)) break;
      if (errno == E2BIG) {
        out.resize(out.size() * 2);
        continue;
      }
      // EILSEQ or EINVAL: one character could not be converted.
      out.resize(done);
      out += replacement;
      done = out.size();
      size_t skip = 1;
      if (utf8_input) {
        uint32_t code;
        std::string rest(in, std::min<size_t>(in_left, 4));
        skip = std::max<size_t>(1, DecodeUtf8(rest, 0, code));
      }
      skip = std::min(skip, in_left);
      in += skip;
      in_left -= skip;
      out.resize(std::max(out.size(), done + in_left * 4 + 16));
    }
    // Flush any shift state the encoder still holds.
    for (;;) {
      char* out_ptr = &out[done];
      size_t out_left = out.size() - done;
      size_t result = iconv(cd, nullptr, nullptr, &out_ptr, &out_left);
      done = out.size() - out_left;
      if (result != static_cast<size_t>(-1) || errno != E2BIG) break;
      out.resize(out.size() * 2);
    }
    out.resize(done);
    return out;
  }

  // Every byte of a single-byte code page gets a character. A byte that
  // the code page leaves undefined keeps its own value as a character
  // (0x81 becomes U+0081 in 1252, as the game's platform does), unless that
  // character already belongs to another byte; then it goes to the private
  // use area, so the table always stays reversible.
  void BuildTable() {
    bool undefined[256] = {};
    for (int byte = 0; byte < 256; ++byte) {
      std::string one(1, static_cast<char>(byte));
      std::string utf8 = Run(to_utf8_, one, "", false);
      uint32_t code;
      if (!utf8.empty() && DecodeUtf8(utf8, 0, code) == utf8.size()) {
        decode_[byte] = code;
      } else {
        undefined[byte] = true;
      }
    }
    for (int byte = 0; byte < 256; ++byte)
      if (!undefined[byte]) encode_.emplace(decode_[byte], static_cast<uint8_t>(byte));
    for (int byte = 0; byte < 256; ++byte) {
      if (!undefined[byte]) continue;
      uint32_t code = encode_.count(byte) ? 0xF700u + byte : static_cast<uint32_t>(byte);
      decode_[byte] = code;
      encode_.emplace(code, static_cast<uint8_t>(byte));
    }
    table_ = true;
  }

  bool supported_ = false;
  bool table_ = false;
  iconv_t to_utf8_ = kNone;
  iconv_t from_utf8_ = kNone;
  uint32_t decode_[256] = {};
  std::unordered_map<uint32_t, uint8_t> encode_;
};

int CodePageNumber(const std::string& name) {
  int number = std::atoi(name.c_str());
  return number == 0 ? kDefaultCodePage : number;
}

// Code pages are opened on first use and kept until the process ends.
CodePage* Lookup(int number) {
  static std::map<int, std::unique_ptr<CodePage>> pages;
  auto& page = pages[number];
  if (!page) page = std::make_unique<CodePage>(number);
  return page->Supported() ? page.get() : nullptr;
}

}  // namespace

std::string TextEncoding::GameEncoding() {
  IniFile ini("RPG_RT.ini");
  if (ini.ErrorLine() == -1) return "";
  std::string value = ini.Get("Tamarak", "Encoding", "");
  if (!value.empty() && std::atoi(value.c_str()) >= 1) return value;
  return "";
}

namespace {
// What a pair of code page names resolves to. Streams convert every string
// with the same pair, so the last pair is kept.
struct Route {
  std::string from, to;
  bool supported = false;
  bool ascii_compatible = false;
  CodePage* source = nullptr;  // null: UTF-8
  CodePage* target = nullptr;
};

const Route& Resolve(const std::string& from, const std::string& to) {
  static Route last;
  static bool valid = false;
  if (valid && last.from == from && last.to == to) return last;
  int source = CodePageNumber(from);
  int target = CodePageNumber(to);
  last.from = from;
  last.to = to;
  last.source = source == kUtf8 ? nullptr : Lookup(source);
  last.target = target == kUtf8 ? nullptr : Lookup(target);
  last.supported = (source == kUtf8 || last.source) && (target == kUtf8 || last.target);
  // The code pages of the table agree with ASCII below 0x80.
  last.ascii_compatible = (source == kUtf8 || IconvName(source)) && (target == kUtf8 || IconvName(target));
  valid = true;
  return last;
}
}  // namespace

bool TextEncoding::IsSupported(const std::string& code_page) {
  int number = CodePageNumber(code_page);
  return number == kUtf8 || Lookup(number) != nullptr;
}

std::string TextEncoding::Convert(const std::string& text, const std::string& from, const std::string& to) {
  if (text.empty()) return text;
  const Route& route = Resolve(from, to);
  if (!route.supported || (route.ascii_compatible && IsAscii(text))) return text;
  CodePage* source_page = route.source;
  CodePage* target_page = route.target;

  std::string utf8 = source_page ? source_page->ToUtf8(text) : ValidUtf8(text);
  std::string result = target_page ? target_page->FromUtf8(utf8) : utf8;
  return result.empty() ? text : result;
}

}  // namespace tamarak
