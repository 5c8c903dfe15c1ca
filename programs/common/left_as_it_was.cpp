/*
 * Builds one complete line, so callers can append further advice directly.
 */
#include "left_as_it_was.h"

std::string LeftAsItWas(const std::string& file) { return file + " was left as it was.\n"; }
