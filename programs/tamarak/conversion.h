// The conversion of one file, whichever its kind and direction.
#pragma once

#include <string>

#include "options.h"
#include "tamarak/result.h"

// Converts `input` as `invocation` asks: finds its kind from its contents,
// names the output, finds the code page, and writes the output only from
// an input read without failure or problem. On failure the result's
// message names the file and says why, in whole lines.
tamarak::Result ConvertFile(const Invocation& invocation, const std::string& input, tamarak::DiagnosticSink& sink);
