// Stored bytes as the documents write them.
#pragma once

#include <string>
#include <string_view>

namespace tamarak {

// The bytes as hex pairs ("01 0A FF"), and back; false for text that is no
// sequence of hex pairs (spaces between pairs are optional).
std::string HexPairs(std::string_view bytes);
bool ReadHexPairs(const std::string& text, std::string& bytes);

}  // namespace tamarak
