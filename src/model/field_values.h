// How the field paths' values are spelled as text and read back.
#pragma once

#include <cstdint>
#include <string>

#include "tamarak/record_model.h"

namespace tamarak {

// An integer of `type` (kInteger in decimal, kFlag as T or F).
std::string ElementText(const ValueType& type, int64_t number);
// As documents write a double: the fewest digits that give it back.
std::string RealText(double value);
// T/F, on/off, true/false, in any case, as 1 or 0.
bool ParseFlag(const std::string& text, int64_t& number);
// A whole decimal number with its optional sign, nothing else.
bool ParseWhole(const std::string& text, int64_t& number);
// A finite or infinite real number, nothing else; not locale-dependent.
bool ParseReal(const std::string& text, double& value);

}  // namespace tamarak
