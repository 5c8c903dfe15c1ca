// The conversion of one file, whichever its kind and direction: first its
// plan (kind and output), then the conversion itself.
#pragma once

#include <string>

#include "options.h"
#include "tamarak/files.h"
#include "tamarak/result.h"

// One input, its kind, and the output it is written to.
struct Job {
  std::string input;
  std::string output;
  tamarak::FileKind kind = tamarak::FileKind::kSave;
  bool is_document = false;
};

// Finds the kind of `input` from its contents, checks it against the verb
// of the command line and names its output. Nothing is written. On failure
// the result's message names the file and says why, in whole lines.
tamarak::Result PlanConversion(const Invocation& invocation, const std::string& input, Job& job);

// Converts a planned job: finds the code page and writes the output only
// from an input read without failure or problem. On failure the result's
// message names the file and says why, in whole lines.
tamarak::Result ConvertPlanned(const Invocation& invocation, const Job& job, tamarak::DiagnosticSink& sink);
