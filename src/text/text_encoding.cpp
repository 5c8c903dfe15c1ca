#include "text/text_encoding.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstring>
#include <vector>

#include "text/code_pages/code_page_table.h"
#include "tamarak/code_page.h"
#include "tamarak/files.h"
#include "text/text_encoding_utf8.h"

namespace tamarak {

using code_pages::CodePageTable;

namespace {

constexpr int kUtf8 = 65001;

// The number of a code page name; -1 when it names none.
int NumberOf(const std::string& name) {
  int number = 0;
  return TextEncoding::ReadName(name, number) ? number : -1;
}

// "874, 932, 936" with runs of three or more neighbours joined: "1250 to
// 1258".
std::string ListOfRuns(const std::vector<int>& numbers) {
  std::vector<std::string> items;
  for (size_t i = 0; i < numbers.size(); ++i) {
    size_t last = i;
    while (last + 1 < numbers.size() && numbers[last + 1] == numbers[last] + 1) ++last;
    items.push_back(std::to_string(numbers[i]));
    if (last < i + 2) continue;
    items.back() += " to " + std::to_string(numbers[last]);
    i = last;
  }
  std::string list;
  for (size_t i = 0; i < items.size(); ++i) list += (i == 0 ? "" : i + 1 == items.size() ? " and " : ", ") + items[i];
  return list;
}

// One side of a conversion: UTF-8 (no table) or a code page's table.
struct Side {
  bool supported = false;
  const CodePageTable* table = nullptr;
};

Side Resolve(const std::string& name) {
  int number = NumberOf(name);
  if (number == kUtf8) return {true, nullptr};
  const CodePageTable* table = code_pages::FindCodePageTable(number);
  return {table != nullptr, table};
}

// The character at text[i] and its length in bytes; kUndefined with length
// 1 for a byte that starts no defined character, so that decoding goes on
// with the next byte (a bad trail byte may start the next character).
uint16_t DecodeOne(const CodePageTable& table, std::string_view text, size_t i, size_t& length) {
  auto byte = [&](size_t k) { return static_cast<uint8_t>(text[k]); };
  uint16_t character = table.single[byte(i)];
  length = 1;
  if (character != code_pages::kLeadByte) return character;
  if (i + 1 < text.size()) {
    character = code_pages::PairCharacter(table, byte(i), byte(i + 1));
    if (character != code_pages::kUndefined) length = 2;
    return character;
  }
  return code_pages::kUndefined;
}

void Decode(const CodePageTable& table, std::string_view text, std::string& out, size_t& replaced) {
  out.reserve(text.size() * 3 / 2 + 8);
  for (size_t i = 0, length; i < text.size(); i += length) {
    uint16_t character = DecodeOne(table, text, i, length);
    if (character == code_pages::kUndefined) ++replaced;
    AppendUtf8(out, character);
  }
}

// Where the conversions to a code page put their bytes: a string, or only
// a count of them, so that a size is that of exactly what would be written.
struct Appender {
  std::string& out;
  void Reserve(size_t bytes) { out.reserve(bytes); }
  void Put(char c) { out += c; }
  void Put(std::string_view bytes) { out.append(bytes); }
};
struct Counter {
  size_t bytes = 0;
  void Reserve(size_t) {}
  void Put(char) { ++bytes; }
  void Put(std::string_view more) { bytes += more.size(); }
};

// UTF-8 with every invalid sequence replaced by U+FFFD.
template <class Out>
void ValidUtf8(std::string_view text, Out&& out, size_t& replaced) {
  out.Reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    uint32_t code;
    size_t length = DecodeUtf8(text, i, code);
    if (length == 0) {
      out.Put(kReplacementUtf8);
      ++replaced;
      ++i;
    } else {
      out.Put(text.substr(i, length));
      i += length;
    }
  }
}

template <class Out>
void Encode(const CodePageTable& table, std::string_view utf8, Out&& out, size_t& replaced) {
  out.Reserve(utf8.size());
  const uint16_t* codes = code_pages::CodesOfCharacters(table);
  for (size_t i = 0; i < utf8.size();) {
    uint32_t character;
    size_t length = DecodeUtf8(utf8, i, character);
    int32_t code = length ? code_pages::EncodeCharacter(table, codes, character) : -1;
    if (code < 0) {
      out.Put('?');
      ++replaced;
    } else {
      if (code > 0xFF) out.Put(static_cast<char>(code >> 8));
      out.Put(static_cast<char>(code & 0xFF));
    }
    i += length ? length : 1;
  }
}

// Counts each replaced character once: invalid UTF-8 becomes "?" without
// a U+FFFD in between, and between two code pages, every U+FFFD of the
// decoding becomes one "?" of the encoding (no code page has U+FFFD).
void Run(const Side& source, const Side& target, std::string_view text, std::string& out, size_t& replaced) {
  out.clear();
  if (!target.table) {
    if (source.table) {
      Decode(*source.table, text, out, replaced);
    } else {
      ValidUtf8(text, Appender{out}, replaced);
    }
  } else if (!source.table) {
    Encode(*target.table, text, Appender{out}, replaced);
  } else {
    std::string utf8;
    size_t decoded_replacements = 0;
    Decode(*source.table, text, utf8, decoded_replacements);
    Encode(*target.table, utf8, Appender{out}, replaced);
  }
}

constexpr Side kUtf8Side = {true, nullptr};

// Hands each character of `bytes` (U+FFFD for what decodes to none) to
// `put`, and tells whether each comes back as its own bytes when encoded:
// how FromUtf8 treats what ToUtf8 gives, one character at a time. Stops
// at the first that does not when `put` says false.
template <class Put>
bool DecodeEach(const Side& side, std::string_view bytes, Put&& put) {
  bool exact = true;
  if (!side.table) {
    for (size_t i = 0, length; i < bytes.size(); i += length ? length : 1) {
      uint32_t character = 0xFFFD;
      length = DecodeUtf8(bytes, i, character);
      exact = exact && length != 0 && character != 0xFFFE && character != 0xFFFF;
      if (!put(length ? character : 0xFFFD, exact)) return false;
    }
    return exact;
  }
  const CodePageTable& table = *side.table;
  const uint16_t* codes = code_pages::CodesOfCharacters(table);
  for (size_t i = 0, length; i < bytes.size(); i += length) {
    const uint16_t character = DecodeOne(table, bytes, i, length);
    int32_t code = static_cast<uint8_t>(bytes[i]);
    if (length == 2) code = code << 8 | static_cast<uint8_t>(bytes[i + 1]);
    // A noncharacter is written as U+FFFD, like what decodes to none.
    const uint16_t written = character == 0xFFFE || character == 0xFFFF ? code_pages::kUndefined : character;
    exact = exact && code_pages::EncodeCharacter(table, codes, written) == code;
    if (!put(character, exact)) return false;
  }
  return exact;
}

// The UTF-8 of `code` (below 0x10000, as every code page's characters
// and U+FFFD are, or beyond for UTF-8 itself) at `out`; its length. Put
// through a pointer: appending a byte at a time cost more than decoding.
size_t PutUtf8(char* out, uint32_t code) {
  if (code < 0x80) {
    out[0] = static_cast<char>(code);
    return 1;
  }
  if (code < 0x800) {
    out[0] = static_cast<char>(0xC0 | (code >> 6));
    out[1] = static_cast<char>(0x80 | (code & 0x3F));
    return 2;
  }
  if (code < 0x10000) {
    out[0] = static_cast<char>(0xE0 | (code >> 12));
    out[1] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out[2] = static_cast<char>(0x80 | (code & 0x3F));
    return 3;
  }
  out[0] = static_cast<char>(0xF0 | (code >> 18));
  out[1] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
  out[2] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
  out[3] = static_cast<char>(0x80 | (code & 0x3F));
  return 4;
}

bool HasNoncharacter(std::string_view text) {
  for (size_t at = text.find("\xEF\xBF"); at != std::string_view::npos; at = text.find("\xEF\xBF", at + 1))
    if (at + 2 < text.size() && (text[at + 2] == '\xBE' || text[at + 2] == '\xBF')) return true;
  return false;
}

}  // namespace

bool IsAsciiText(std::string_view text) {
  // Eight bytes at a time: most of a game's strings are names and short
  // lines, and most of the time all of them are ASCII.
  const char* p = text.data();
  size_t left = text.size();
  uint64_t bits = 0;
  for (; left >= 8; p += 8, left -= 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    bits |= word;
  }
  for (; left > 0; ++p, --left) bits |= static_cast<unsigned char>(*p);
  return (bits & 0x8080808080808080ull) == 0;
}

CodePage TextEncoding::GameEncoding() { return tamarak::GameEncoding("."); }

bool TextEncoding::ReadName(const std::string& name, int& number) {
  CodePage page(name);
  number = page.Number();
  return page.IsNumber();
}

Result TextEncoding::Check(const std::string& name) { return CodePage(name).Check(); }

int TextEncoding::LeadingNumber(const std::string& text) {
  size_t i = 0;
  while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  long long value = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
    value = std::min<long long>(value * 10 + (text[i] - '0'), INT_MAX);
  return static_cast<int>(negative ? -value : value);
}

std::string TextEncoding::SupportedCodePages() {
  std::vector<int> numbers;
  for (int number = 1; number <= CodePage::kLargestNumber; ++number)
    if (number == kUtf8 || code_pages::FindCodePageTable(number)) numbers.push_back(number);
  // UTF-8 is the largest number, so it ends the list.
  return ListOfRuns(numbers) + " (UTF-8)";
}

bool TextEncoding::IsSupported(const std::string& code_page) { return Resolve(code_page).supported; }

std::string TextEncoding::Convert(const std::string& text, const std::string& from, const std::string& to,
                                  size_t* replaced) {
  size_t count = 0;
  if (replaced) *replaced = 0;
  Side source = Resolve(from);
  Side target = Resolve(to);
  if (!source.supported || !target.supported || IsAsciiText(text)) return text;
  std::string result;
  Run(source, target, text, result, count);
  if (replaced) *replaced = count;
  return result;
}

bool TextEncoding::RoundTrips(const std::string& bytes, const std::string& code_page) {
  Side side = Resolve(code_page);
  if (!side.supported || IsAsciiText(bytes)) return true;
  if (!side.table) {
    size_t replaced = 0;
    ValidUtf8(bytes, Counter{}, replaced);
    return replaced == 0;
  }
  const uint16_t* codes = code_pages::CodesOfCharacters(*side.table);
  for (size_t i = 0, length; i < bytes.size(); i += length) {
    uint16_t character = DecodeOne(*side.table, bytes, i, length);
    if (character == code_pages::kUndefined) return false;
    int32_t code = static_cast<uint8_t>(bytes[i]);
    if (length == 2) code = code << 8 | static_cast<uint8_t>(bytes[i + 1]);
    if (code_pages::EncodeCharacter(*side.table, codes, character) != code) return false;
  }
  return true;
}

CodePageText::CodePageText(const std::string& code_page) {
  const Side side = Resolve(code_page);
  supported_ = side.supported;
  table_ = side.table;
}

void CodePageText::ToUtf8(std::string_view bytes, std::string& out, size_t* replaced) const {
  size_t count = 0;
  if (!supported_ || IsAsciiText(bytes)) {
    out.assign(bytes);
  } else {
    Run({supported_, table_}, kUtf8Side, bytes, out, count);
  }
  if (replaced) *replaced = count;
}

bool CodePageText::ToUtf8Exactly(std::string_view bytes, std::string& out) const {
  if (!supported_ || IsAsciiText(bytes)) {
    out.assign(bytes);
    return !HasNoncharacter(out);
  }
  // The room ToUtf8 makes, so that a record holds no more than it did;
  // the characters gather in a block appended at once.
  out.clear();
  out.reserve(bytes.size() * 3 / 2 + 8);
  char block[256];
  size_t held = 0;
  const bool exact = DecodeEach({supported_, table_}, bytes, [&](uint32_t character, bool) {
    if (held > sizeof block - 4) {
      out.append(block, held);
      held = 0;
    }
    held += PutUtf8(block + held, character);
    return true;
  });
  out.append(block, held);
  return exact;
}

bool CodePageText::DecodesExactlyTo(std::string_view bytes, std::string_view text) const {
  if (!supported_ || IsAsciiText(bytes)) return bytes == text && !HasNoncharacter(text);
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  const bool exact = DecodeEach({supported_, table_}, bytes, [&](uint32_t character, bool so_far) {
    char one[4];
    const size_t length = PutUtf8(one, character);
    // A byte at a time: a call to compare one to four bytes costs more.
    if (!so_far || static_cast<size_t>(end - at) < length) return false;
    for (size_t k = 0; k < length; ++k)
      if (at[k] != one[k]) return false;
    at += length;
    return true;
  });
  return exact && at == end;
}

void CodePageText::FromUtf8(std::string_view text, std::string& out, size_t* replaced) const {
  size_t count = 0;
  if (!supported_ || IsAsciiText(text)) {
    out.assign(text);
  } else {
    Run(kUtf8Side, {supported_, table_}, text, out, count);
  }
  if (replaced) *replaced = count;
}

size_t CodePageText::EncodedSize(std::string_view text) const {
  if (!supported_ || IsAsciiText(text)) return text.size();
  Counter counter;
  size_t replaced = 0;
  if (table_) {
    Encode(*table_, text, counter, replaced);
  } else {
    ValidUtf8(text, counter, replaced);
  }
  return counter.bytes;
}

}  // namespace tamarak
