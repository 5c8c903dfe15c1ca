// The game's code page and the conversion of text between code pages.
#pragma once

#include <string>

namespace tamarak {

// Code pages are named by Windows code page identifiers written in decimal
// ("932", "1252"); "65001" is UTF-8, and the empty name is the default code
// page, which here is 1252 (Western European).
class TextEncoding {
 public:
  // The "Encoding" key of the section "Tamarak" in RPG_RT.ini in the current
  // directory, or "" when the file, the key or a positive number is missing.
  static std::string GameEncoding();

  // `text` converted from code page `from` to code page `to`. Characters are
  // replaced, never fatal: a bad byte sequence becomes U+FFFD, a character
  // the target lacks becomes "?". An unsupported code page, or a conversion
  // that produces nothing, gives back `text` unchanged.
  static std::string Convert(const std::string& text, const std::string& from,
                             const std::string& to);

  // Whether text can be converted between the code page and UTF-8.
  static bool IsSupported(const std::string& code_page);
};

}  // namespace tamarak
