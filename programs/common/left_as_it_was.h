// The line every refusal of the programs says before its advice: that the
// file the conversion would have replaced is untouched, which is what a
// user wants to know first.
#pragma once

#include <string>

// "Save01.lsd was left as it was.\n"
std::string LeftAsItWas(const std::string& file);
