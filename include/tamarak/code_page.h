// The code page of a game's text: which Windows code page the bytes of a
// binary file's strings are in.
#pragma once

#include <string>
#include <string_view>

namespace tamarak {

struct Result;

// A code page is named by its Windows identifier in decimal ("932",
// "1252"); "65001" is UTF-8. The empty name and "0" both stand for the
// default code page (DefaultNumber()). Blanks around the digits are
// allowed. Any other name ("shift_jis", "0x3A4", "932x") names no code
// page: it is kept as written, so that it can be said back, and Check()
// refuses it, as every operation of the library does, so that a typing
// error is reported instead of text converted in a code page nobody chose.
//
// A name converts implicitly, so that `options.encoding = "932"` reads as
// what it is; Check() (or the operation it is given to) says whether it
// was one.
class CodePage {
 public:
  // Code page numbers are 16-bit, as the system's identifiers are.
  static constexpr int kLargestNumber = 65535;

  // The default code page.
  CodePage() = default;
  CodePage(std::string_view name);
  CodePage(const std::string& name) : CodePage(std::string_view(name)) {}
  CodePage(const char* name) : CodePage(std::string_view(name ? name : "")) {}
  // A code page by its number; 0 is the default code page.
  static CodePage Numbered(int number);

  // Whether the name was a code page number at all (the default included).
  bool IsNumber() const { return known_; }
  // Whether it is the default code page ("" or "0").
  bool IsDefault() const { return known_ && number_ == 0; }
  // The number in use: DefaultNumber() for the default code page; 0 for a
  // name that is no code page number.
  int Number() const;
  // The name as the library passes it on: "" for the default code page,
  // the number in decimal for another, the name as written for one that
  // is no code page number.
  std::string Name() const;
  // The name as it was written, for messages that quote it.
  const std::string& Written() const { return written_; }

  // Whether text can be converted between this code page and UTF-8 here.
  bool IsSupported() const;
  // Success when IsSupported(); otherwise kUnsupportedCodePage with a
  // message (whole lines) that says whether the name is no code page at
  // all or one without a table here.
  [[nodiscard]] Result Check() const;

  // The code page that the empty name stands for: the system's ANSI code
  // page on Windows, 1252 (Western European) elsewhere.
  static int DefaultNumber();
  // The code pages that can be converted, for messages:
  // "874, 932, 936, 949, 950, 1250 to 1258 and 65001 (UTF-8)".
  static std::string SupportedList();

  // The same setting: "0" and "" are equal, "0932" and "932"; the default
  // is not its number (which differs by system); names that are no number
  // are equal only as written. Whether two convert alike: Number().
  friend bool operator==(const CodePage& a, const CodePage& b);
  friend bool operator!=(const CodePage& a, const CodePage& b) { return !(a == b); }

 private:
  bool known_ = true;
  int number_ = 0;  // 0: the default code page
  std::string written_;
};

}  // namespace tamarak

// Result, after CodePage: Options (result.h) holds a CodePage.
#include "tamarak/result.h"
