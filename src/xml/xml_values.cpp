// The text forms of values read back from XML documents. A number is read
// the way formatted stream extraction reads it in the classic locale
// (leading white space skipped, an optional sign, digits) and must then be
// all the text: other text after it, or a number outside the kind's range,
// makes the value unreadable, so that a typo is reported instead of
// quietly changing the value. These are plain functions of the text,
// independent of the process locale.
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "xml/xml_reader.h"

namespace tamarak {

namespace {

// Tab, line feed, vertical tab, form feed and carriage return are 9 to 13.
bool IsSpace(char c) { return c == ' ' || static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }
bool IsDigit(char c) { return static_cast<unsigned char>(c - '0') <= 9; }

// True when nothing but white space is left from `p` on.
bool OnlySpaceLeft(const char* p, const char* end) {
  while (p < end && IsSpace(*p)) ++p;
  return p == end;
}

// The common token of a list of integers, and the common whole text of
// one value: plain digits with a minus sign at most, read by a loop with no
// call in it. False leaves the token to the general reading, which tells
// every other kind of token apart.
inline bool ReadPlainInteger(const char*& p, const char* end, int64_t min, int64_t max, int64_t& out) {
  const char* q = p;
  const bool negative = min < 0 && q < end && *q == '-';
  q += negative;
  const char* digits = q;
  uint64_t magnitude = 0;  // wraps only past 19 digits, which are refused
  while (q < end && IsDigit(*q)) magnitude = magnitude * 10 + static_cast<unsigned>(*q++ - '0');
  if (q == digits || q - digits > 18 || !(q == end || IsSpace(*q))) return false;
  const int64_t value = negative ? -static_cast<int64_t>(magnitude) : static_cast<int64_t>(magnitude);
  if (value < min || value > max) return false;
  out = value;
  p = q;
  return true;
}

template <class T>
inline bool ReadPlainInteger(const char*& p, const char* end, T& out) {
  int64_t value;
  if (!ReadPlainInteger(p, end, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), value)) return false;
  out = static_cast<T>(value);
  return true;
}

// Reads [sign] digits at `p` into a magnitude that must not exceed `limit`.
// Returns false when there are no digits or the number is too large.
bool ReadInteger(const char*& p, const char* end, bool& negative, uint64_t& magnitude, uint64_t limit) {
  while (p < end && IsSpace(*p)) ++p;
  negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  if (p == end || !IsDigit(*p)) return false;
  magnitude = 0;
  bool fits = true;
  for (; p < end && IsDigit(*p); ++p) {
    if (magnitude > (limit - (*p - '0')) / 10) fits = false;
    if (fits) magnitude = magnitude * 10 + (*p - '0');
  }
  return fits;
}

// ReadSigned for a text that is not plain digits: signs, white space,
// digits beyond the bound.
__attribute__((noinline)) bool ReadSignedInFull(const char*& p, const char* end, int64_t min, int64_t max,
                                                int64_t& out) {
  bool negative;
  uint64_t magnitude;
  if (!ReadInteger(p, end, negative, magnitude, uint64_t(std::max(max, -min)))) return false;
  if (!OnlySpaceLeft(p, end)) return false;
  int64_t value = negative ? -int64_t(magnitude) : int64_t(magnitude);
  if (value < min || value > max) return false;
  out = value;
  return true;
}

// A whole number from `min` to `max` that is all the text up to `end`.
// Most are plain digits with nothing around them, read in line without a
// check per digit against the bound.
inline bool ReadSigned(const char*& p, const char* end, int64_t min, int64_t max, int64_t& out) {
  const char* plain = p;
  if (ReadPlainInteger(plain, end, min, max, out) && plain == end) {
    p = plain;
    return true;
  }
  return ReadSignedInFull(p, end, min, max, out);
}

// An unsigned 32-bit number. A negative number down to -2^31 stands for its
// bits (modulo 2^32): the game's 32-bit values are often signed ones.
bool ReadUnsigned32(const char*& p, const char* end, uint32_t& out) {
  int64_t value;
  if (!ReadSigned(p, end, std::numeric_limits<int32_t>::min(), std::numeric_limits<uint32_t>::max(), value))
    return false;
  out = static_cast<uint32_t>(value);
  return true;
}

bool ReadDouble(const char*& p, const char* end, double& out) {
  while (p < end && IsSpace(*p)) ++p;
  const char* start = p;
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  // The writer spells infinities and NaN as "inf" and "nan"; read them back
  // so that such a value survives the document.
  if (end - p >= 3 && (std::equal(p, p + 3, "inf") || std::equal(p, p + 3, "nan"))) {
    double special = *p == 'i' ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    p += 3;
    if (!OnlySpaceLeft(p, end)) return false;
    out = negative ? -special : special;
    return true;
  }
  // The longest prefix of the form digits [. digits] [e [sign] digits].
  const char* number = p;
  bool digits = false;
  while (p < end && IsDigit(*p)) ++p, digits = true;
  if (p < end && *p == '.') {
    ++p;
    while (p < end && IsDigit(*p)) ++p, digits = true;
  }
  if (!digits) {
    p = start;
    return false;
  }
  if (p < end && (*p == 'e' || *p == 'E')) {
    const char* exponent = p + 1;
    if (exponent < end && (*exponent == '+' || *exponent == '-')) ++exponent;
    if (exponent < end && IsDigit(*exponent)) {
      p = exponent;
      while (p < end && IsDigit(*p)) ++p;
    }
  }
  double value = 0;
  auto result = std::from_chars(number, p, value);
  if (result.ec != std::errc() || !OnlySpaceLeft(p, end)) return false;
  out = negative ? -value : value;
  return true;
}

// At least as many as the entries of a list, and close for one a writer
// made (one space between entries): entries need a separator each but the
// last, and a character each. Counted in byte-wide sums of at most 255
// bytes, which the compiler makes vector code of without widening each
// byte's answer to a word.
size_t MostTokens(const char* p, const char* end) {
  size_t spaces = 0;
  for (const char* block = p; block < end;) {
    const size_t length = std::min<size_t>(255, static_cast<size_t>(end - block));
    uint8_t in_block = 0;
    for (size_t i = 0; i < length; ++i) {
      const unsigned char c = static_cast<unsigned char>(block[i]);
      in_block += (c == ' ') | (static_cast<unsigned char>(c - '\t') <= '\r' - '\t');
    }
    spaces += in_block;
    block += length;
  }
  return std::min(spaces + 1, (static_cast<size_t>(end - p) + 1) / 2);
}

// Up to eight bytes read at once and told apart as digits or not, and the
// digits combined by three multiplications: a tile layer is a list of tens
// of thousands of short numbers, which a loop over their digits reads at a
// branch per digit. The word holds the bytes in memory order, the first
// lowest, on any machine: one load, and a swap where the machine keeps
// the highest byte first.
uint64_t EightBytes(const char* p) {
  uint64_t word;
  std::memcpy(&word, p, sizeof word);
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
  word = __builtin_bswap64(word);
#endif
  return word;
}

// How many of the word's first bytes are digits '0' to '9' (8: all). A
// byte is one when its upper half is 3 both as it is and with 6 added; a
// carry out of a byte comes only from one that is no digit, and reaches
// only the bytes after it.
int LeadingDigits(uint64_t word) {
  constexpr uint64_t kHigh = 0xF0F0F0F0F0F0F0F0u, kThrees = 0x3030303030303030u;
  const uint64_t no_digit = ((word & kHigh) ^ kThrees) | (((word + 0x0606060606060606u) & kHigh) ^ kThrees);
  return no_digit == 0 ? 8 : __builtin_ctzll(no_digit) / 8;
}

// The number of the word's first `digits` digits (1 to 7).
uint32_t DigitsValue(uint64_t word, int digits) {
  uint64_t value = (word & 0x0F0F0F0F0F0F0F0Fu) << (64 - 8 * digits);  // leading zeros in front
  value = (value * 2561) >> 8 & 0x00FF00FF00FF00FFu;
  value = (value * 6553601) >> 16 & 0x0000FFFF0000FFFFu;
  return static_cast<uint32_t>((value * 42949672960001u) >> 32);
}

// A token of at most seven digits, without sign, followed by white space,
// with eight bytes of the text left to read at `p`. False leaves the
// token to the loop below.
template <class T>
inline bool ReadShortInteger(const char*& p, const char* end, T& out) {
  if (end - p < 8) return false;
  const uint64_t word = EightBytes(p);
  const int digits = LeadingDigits(word);
  if (digits == 0 || digits == 8 || !IsSpace(p[digits])) return false;
  const uint32_t value = DigitsValue(word, digits);
  if (value > static_cast<uint64_t>(std::numeric_limits<T>::max())) return false;
  out = static_cast<T>(value);
  p += digits;
  return true;
}

// Two tokens of the run at once, with sixteen bytes of the text left at
// `q`: where their spaces are is found for both in one step, so that the
// next pair's place waits on little, and each token is read from its own
// eight bytes. False, with nothing read, where the two are not both one to
// seven digits and a space, or a value is beyond the kind's.
template <class T>
inline bool ReadSpacedPair(const char*& q, T* out, size_t& count) {
#if defined(__SSE2__)
  const __m128i block = _mm_loadu_si128(reinterpret_cast<const __m128i*>(q));
  const __m128i above_zero = _mm_sub_epi8(block, _mm_set1_epi8('0'));
  const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(above_zero, _mm_set1_epi8(9)), above_zero);
  const unsigned digits = static_cast<unsigned>(_mm_movemask_epi8(digit));
  const unsigned spaces = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(block, _mm_set1_epi8(' '))));
  const unsigned after_first = spaces & (spaces - 1);
  if (after_first == 0) return false;
  const unsigned first = static_cast<unsigned>(__builtin_ctz(spaces));
  const unsigned second = static_cast<unsigned>(__builtin_ctz(after_first));
  // Bytes up to the second space, which is at most the sixteenth.
  const unsigned both = (2u << second) - 1;
  if (first - 1 > 6 || second - first - 2 > 6 || ((digits | spaces) & both) != both) return false;
  const uint32_t a = DigitsValue(EightBytes(q), static_cast<int>(first));
  const uint32_t b = DigitsValue(EightBytes(q + first + 1), static_cast<int>(second - first - 1));
  constexpr uint64_t kMost = static_cast<uint64_t>(std::numeric_limits<T>::max());
  if (a > kMost || b > kMost) return false;
  out[count] = static_cast<T>(a);
  out[count + 1] = static_cast<T>(b);
  count += 2;
  q += second + 1;
  return true;
#else
  (void)q, (void)out, (void)count;
  return false;
#endif
}

// The run of tokens a writer makes, each of one to seven digits and one
// space after it, read a token a step without a loop over its digits or
// over the space: a tile layer is such a run of tens of thousands. Stops,
// with `held` and `p` where it got to, at the first token of another form
// or with fewer than eight bytes left, leaving the rest to the loop that
// reads any token.
template <class T>
void ReadSpacedRun(const char*& p, const char* end, T* out, size_t& held) {
  const char* q = p;
  // The token before, read elsewhere, leaves its space.
  if (q < end && *q == ' ') ++q;
  size_t count = held;
  for (;;) {
    if (end - q >= 16 && ReadSpacedPair(q, out, count)) continue;
    if (end - q < 8) break;
    const uint64_t word = EightBytes(q);
    const int digits = LeadingDigits(word);
    if (digits == 0 || digits == 8 || q[digits] != ' ') break;
    const uint32_t value = DigitsValue(word, digits);
    if (value > static_cast<uint64_t>(std::numeric_limits<T>::max())) break;
    out[count++] = static_cast<T>(value);
    q += digits + 1;
  }
  p = q;
  held = count;
}

template <class T, class Convert>
bool ReadList(std::string_view text, std::vector<T>& out, Convert convert) {
  constexpr bool kIntegers = std::is_integral<T>::value && !std::is_same<T, bool>::value;
  bool all_read = true;
  const char* p = text.data();
  const char* end = p + text.size();
  // Made as long as it may need to be, filled by index, and cut to what it
  // holds: no check for room per entry.
  out.assign(MostTokens(p, end), T{});
  size_t held = 0;
  for (;;) {
    if constexpr (kIntegers) ReadSpacedRun(p, end, out.data(), held);
    while (p < end && IsSpace(*p)) ++p;
    if (p >= end) break;
    T value{};
    if (kIntegers && (ReadShortInteger(p, end, value) || ReadPlainInteger(p, end, value))) {
      out[held++] = value;
      continue;
    }
    const char* token_end = p;
    while (token_end < end && !IsSpace(*token_end)) ++token_end;
    // A token that is no number of the element kind stands as 0, so the
    // entries after it keep their positions.
    const char* q = p;
    if (!convert(q, token_end, value)) all_read = false;
    out[held++] = value;
    p = token_end;
  }
  out.resize(held);
  return all_read;
}

// T or F, with white space around it at most.
bool ConvertBool(const char*& p, const char* end, bool& out) {
  while (p < end && IsSpace(*p)) ++p;
  if (p == end || (*p != 'T' && *p != 'F') || !OnlySpaceLeft(p + 1, end)) return false;
  out = *p == 'T';
  return true;
}

template <class T>
bool ConvertSigned(const char*& p, const char* end, T& out) {
  int64_t value;
  if (!ReadSigned(p, end, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), value)) return false;
  out = static_cast<T>(value);
  return true;
}

bool ConvertByte(const char*& p, const char* end, uint8_t& out) {
  int64_t value;
  if (!ReadSigned(p, end, 0, 255, value)) return false;
  out = static_cast<uint8_t>(value);
  return true;
}

}  // namespace

bool XmlInput::Read(std::string_view text, bool& out) {
  const char* p = text.data();
  return ConvertBool(p, p + text.size(), out);
}

bool XmlInput::Read(std::string_view text, int32_t& out) {
  const char* p = text.data();
  return ConvertSigned(p, p + text.size(), out);
}

bool XmlInput::Read(std::string_view text, int16_t& out) {
  const char* p = text.data();
  return ConvertSigned(p, p + text.size(), out);
}

bool XmlInput::Read(std::string_view text, uint32_t& out) {
  const char* p = text.data();
  return ReadUnsigned32(p, p + text.size(), out);
}

bool XmlInput::Read(std::string_view text, uint8_t& out) {
  const char* p = text.data();
  return ConvertByte(p, p + text.size(), out);
}

bool XmlInput::Read(std::string_view text, double& out) {
  const char* p = text.data();
  return ReadDouble(p, p + text.size(), out);
}

// U+E000 to U+E03F (EE 80 80 to EE 80 BF) become the bytes 0x00 to 0x3F:
// the writer's way of carrying control characters. U+E03F directly in
// front of another character of that range is the writer's marker for a
// real character: the pair stands for that character itself.
bool XmlInput::Read(std::string_view text, std::string& out) {
  size_t first = text.find("\xEE\x80");
  if (first == std::string::npos) {
    out = text;
    return true;
  }
  auto escaped = [&text](size_t i) { return i + 2 < text.size() && text[i] == '\xEE' && text[i + 1] == '\x80'; };
  out.assign(text, 0, first);
  for (size_t i = first; i < text.size(); ++i) {
    if (!escaped(i)) {
      out += text[i];
    } else if (text[i + 2] == '\xBF' && escaped(i + 3)) {
      out.append(text, i + 3, 3);
      i += 5;
    } else {
      out += static_cast<char>(static_cast<unsigned char>(text[i + 2]) + 0x80);
      i += 2;
    }
  }
  return true;
}

bool XmlInput::Read(std::string_view text, std::vector<bool>& out) { return ReadList(text, out, ConvertBool); }
bool XmlInput::Read(std::string_view text, std::vector<int32_t>& out) {
  return ReadList(text, out, ConvertSigned<int32_t>);
}
bool XmlInput::Read(std::string_view text, std::vector<uint8_t>& out) { return ReadList(text, out, ConvertByte); }
bool XmlInput::Read(std::string_view text, std::vector<int16_t>& out) {
  return ReadList(text, out, ConvertSigned<int16_t>);
}
bool XmlInput::Read(std::string_view text, std::vector<uint32_t>& out) {
  return ReadList(text, out, ReadUnsigned32);
}

}  // namespace tamarak
