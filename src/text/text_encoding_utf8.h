// UTF-8 as the converter reads and writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace tamarak {

// U+FFFD, which stands for input that could not be decoded.
constexpr char kReplacementUtf8[] = "\xEF\xBF\xBD";

void AppendUtf8(std::string& out, uint32_t code);

// Decodes one character at text[i]; returns its length, or 0 when the
// bytes there are no valid UTF-8 (overlong forms and surrogates included).
size_t DecodeUtf8(std::string_view text, size_t i, uint32_t& code);

}  // namespace tamarak
