// The conversion of text between the game's code pages and UTF-8.
#pragma once

#include <cstddef>
#include <string>

namespace tamarak {

// Code pages are named by Windows code page identifiers written in decimal
// ("932", "1252"); "65001" is UTF-8. A name is read as atoi reads it, and
// the empty name, or one that reads as 0, is the default code page (see
// DefaultCodePage). The conversion uses the library's own tables, so every
// platform gives the same text for the same bytes. It keeps no state:
// threads may convert at the same time.
class TextEncoding {
 public:
  // The game's code page from RPG_RT.ini in the current directory; the
  // same as tamarak::GameEncoding(".") (files.h), with its warnings on
  // standard error.
  static std::string GameEncoding();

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

  // The code page that the empty name stands for: the system's ANSI code
  // page on Windows, 1252 (Western European) elsewhere.
  static int DefaultCodePage();
};

}  // namespace tamarak
