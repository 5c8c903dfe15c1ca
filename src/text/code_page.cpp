// The one reader of code page names: every setting that names a code page
// (the options, --encoding, a document's record, RPG_RT.ini) comes here.
#include "tamarak/code_page.h"

#include <algorithm>

#include "text/text_encoding.h"

namespace tamarak {

namespace {

constexpr long long kLargestCodePage = CodePage::kLargestNumber;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// The digits of `name` without the blanks around them; false when
// anything else is there or the number is beyond every code page.
bool ReadDigits(std::string_view name, int& number) {
  size_t begin = 0;
  size_t end = name.size();
  while (begin < end && IsBlank(name[begin])) ++begin;
  while (end > begin && IsBlank(name[end - 1])) --end;
  long long value = 0;
  for (size_t i = begin; i < end; ++i) {
    if (name[i] < '0' || name[i] > '9') return false;
    value = std::min<long long>(value * 10 + (name[i] - '0'), kLargestCodePage + 1);
  }
  if (value > kLargestCodePage) return false;
  number = static_cast<int>(value);
  return true;
}

}  // namespace

CodePage::CodePage(std::string_view name) : written_(name) { known_ = ReadDigits(name, number_); }

CodePage CodePage::Numbered(int number) {
  CodePage page;
  page.known_ = number >= 0 && number <= kLargestCodePage;
  page.number_ = page.known_ ? number : 0;
  page.written_ = std::to_string(number);
  return page;
}

int CodePage::Number() const {
  if (!known_) return 0;
  return number_ == 0 ? DefaultNumber() : number_;
}

std::string CodePage::Name() const {
  if (!known_) return written_;
  return number_ == 0 ? std::string() : std::to_string(number_);
}

bool CodePage::IsSupported() const { return known_ && TextEncoding::IsSupported(Name()); }

Result CodePage::Check() const {
  Result result;
  if (IsSupported()) return result;
  result.status = Status::kUnsupportedCodePage;
  if (known_) {
    result.message = (number_ == 0 ? "The default code page " + std::to_string(Number()) : "The code page " + written_) +
                     " cannot be converted here.\n";
  } else {
    result.message = "\"" + written_ + "\" is no code page: a code page is named by its number, such as 932 " +
                     "(Japanese) or 1252 (Western European); these can be converted: " + SupportedList() + ".\n";
  }
  return result;
}

int CodePage::DefaultNumber() { return TextEncoding::DefaultCodePage(); }

std::string CodePage::SupportedList() { return TextEncoding::SupportedCodePages(); }

bool operator==(const CodePage& a, const CodePage& b) {
  if (a.known_ != b.known_) return false;
  return a.known_ ? a.number_ == b.number_ : a.written_ == b.written_;
}

}  // namespace tamarak
