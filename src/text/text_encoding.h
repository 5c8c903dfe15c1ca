// The conversion of text between the game's code pages and UTF-8.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "tamarak/code_page.h"
#include "tamarak/result.h"

namespace tamarak {

namespace code_pages {
struct CodePageTable;
}

// Whether every byte of `text` is below 0x80, where every supported code
// page agrees with ASCII and UTF-8: such text converts to itself.
bool IsAsciiText(std::string_view text);

// Code pages are named by Windows code page identifiers written in decimal
// ("932", "1252"); "65001" is UTF-8. The empty name and "0" are the
// default code page (see DefaultCodePage). Anything else ("shift_jis",
// "0x3A4", "932x") names no code page: it converts nothing, and every
// caller refuses it through ReadName or Check, so that a typing error is
// said instead of text converted in a code page nobody chose. The conversion uses the library's own tables, so every
// platform gives the same text for the same bytes. It keeps no state:
// threads may convert at the same time.
class TextEncoding {
 public:
  // The game's code page from RPG_RT.ini in the current directory; the
  // same as tamarak::GameEncoding(".") (files.h), with its warnings on
  // standard error.
  static CodePage GameEncoding();

  // `text` converted from code page `from` to code page `to`. Characters are
  // replaced, never fatal: a byte sequence that the code page does not
  // define becomes U+FFFD, a character the target lacks (or invalid UTF-8)
  // becomes "?". `replaced`, when given, receives the number of such
  // replacements. An unsupported code page gives back `text` unchanged.
  static std::string Convert(const std::string& text, const std::string& from,
                             const std::string& to, size_t* replaced = nullptr);

  // Whether `bytes` in `code_page` come back unchanged when converted to
  // UTF-8 and back: false when a sequence is undefined, or is the second
  // code of a character that encodes to another one.
  static bool RoundTrips(const std::string& bytes, const std::string& code_page);

  // Whether text can be converted between the code page and UTF-8.
  static bool IsSupported(const std::string& code_page);

  // Reads a code page name: decimal digits, blanks around them allowed.
  // `number` receives the code page, DefaultCodePage() for "" and "0";
  // false when the name is no code page number (then `number` is 0).
  static bool ReadName(const std::string& name, int& number);

  // Success when `name` is a code page that can be converted here;
  // otherwise kUnsupportedCodePage with a message (whole lines) that says
  // whether the name is no code page at all or one without a table here.
  static Result Check(const std::string& name);

  // The leading number of `text` as atoi reads it (blanks, a sign, digits,
  // whatever follows ignored), too large a number saturating; 0 when there
  // are no digits. Only for settings written by hand, which are read
  // leniently and warned about (RPG_RT.ini's "932x" is 932).
  static int LeadingNumber(const std::string& text);

  // The code pages that can be converted, for messages:
  // "874, 932, 936, 949, 950, 1250 to 1258 and 65001 (UTF-8)".
  static std::string SupportedCodePages();

  // The code page that the empty name stands for: the system's ANSI code
  // page on Windows, 1252 (Western European) elsewhere.
  static int DefaultCodePage();
};

// One code page's text to and from UTF-8, its name read once: a stream
// converts every string of a file in the same code page, and reading the
// name per string cost more than converting most strings. The results are
// TextEncoding::Convert's between `code_page` and "65001", replacements
// counted alike. It keeps no state beyond the table: threads may share one.
class CodePageText {
 public:
  explicit CodePageText(const std::string& code_page);

  // Bytes in the code page as UTF-8 (Convert(bytes, code_page, "65001")).
  void ToUtf8(std::string_view bytes, std::string& out, size_t* replaced = nullptr) const;
  // ToUtf8, and whether FromUtf8 gives `bytes` back from what it gives,
  // once U+FFFE and U+FFFF are made U+FFFD (which no document may hold):
  // found while decoding, each character against its own bytes, without
  // encoding anything.
  bool ToUtf8Exactly(std::string_view bytes, std::string& out) const;
  // True when `bytes` decode to `text` and each character comes back as
  // its own bytes, so that FromUtf8(text) gives `bytes`. False says no
  // more than that this could not be shown (FromUtf8 may still give them,
  // as for a character that the code page encodes one way only).
  bool DecodesExactlyTo(std::string_view bytes, std::string_view text) const;
  // UTF-8 as bytes in the code page (Convert(text, "65001", code_page)).
  void FromUtf8(std::string_view text, std::string& out, size_t* replaced = nullptr) const;
  // The size of what FromUtf8 gives, without building it.
  size_t EncodedSize(std::string_view text) const;

 private:
  bool supported_ = false;
  const code_pages::CodePageTable* table_ = nullptr;  // null for UTF-8
};

}  // namespace tamarak
