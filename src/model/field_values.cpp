/*
 * Writes flags, integers and doubles as text and parses such text back. The writers return a
 * string for whatever they are given; the parsers return whether the whole text was accepted and
 * put the number in the reference argument, which is meaningful only after true. No state is kept
 * between calls.
 */
#include "model/field_values.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace tamarak {

std::string ElementText(const ValueType& type, int64_t number) {
  if (type.kind == ValueKind::kFlag) return number ? "T" : "F";
  return std::to_string(number);
}

std::string RealText(double value) {
  if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char text[64];
  // Starts at 6 significant digits and adds one until the text reads back as the same double: 0.5
  // passes at once, while 1234567 fails as 1.23457e+06 and passes at 7. Precision 17 is enough for
  // any double.
  for (int precision = 6; precision <= 17; ++precision) {
    auto end = std::to_chars(text, text + sizeof text, value, std::chars_format::general, precision).ptr;
    double back = 0;
    std::from_chars(text, end, back);
    if (back == value || precision == 17) return std::string(text, end);
  }
  return "0";
}

bool ParseFlag(const std::string& text, int64_t& number) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "t" || lower == "on" || lower == "true") {
    number = 1;
    return true;
  }
  if (lower == "f" || lower == "off" || lower == "false") {
    number = 0;
    return true;
  }
  return false;
}

bool ParseWhole(const std::string& text, int64_t& number) {
  const char* start = text.data();
  // from_chars takes no '+'.
  if (!text.empty() && text[0] == '+' && text.size() > 1 && text[1] != '-') ++start;
  auto parsed = std::from_chars(start, text.data() + text.size(), number);
  // The end check refuses trailing text: 12x puts 12 in number but returns false. A value beyond
  // int64_t fails through ec.
  return !text.empty() && parsed.ec == std::errc() && parsed.ptr == text.data() + text.size();
}

bool ParseReal(const std::string& text, double& value) {
  std::string lower = text;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower == "inf" || lower == "+inf" || lower == "-inf") {
    value = lower[0] == '-' ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    return true;
  }
  const char* start = text.data();
  if (!text.empty() && text[0] == '+') ++start;
  auto parsed = std::from_chars(start, text.data() + text.size(), value, std::chars_format::general);
  // from_chars also reads nan, which is refused here; 1e999 fails as out of range.
  return !text.empty() && parsed.ec == std::errc() && parsed.ptr == text.data() + text.size() && !std::isnan(value);
}

}  // namespace tamarak
