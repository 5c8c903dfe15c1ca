// What one run of tamarak converts, planned before anything is written:
// folders stand for their files, and no output may be another input or
// the output of two inputs, since then one file's edit would be lost.
#pragma once

#include <string>
#include <vector>

#include "conversion.h"
#include "options.h"
#include "tamarak/result.h"

// One input of the run and what becomes of it.
struct PlannedFile {
  Job job;  // the input always; the kind and output once it was planned
  // Not ok when the file is not converted; the message says why (whole
  // lines naming the file).
  tamarak::Result refusal;
};

// Every input in the order given, a folder's files in the order of their
// names. `error` is set instead when the command line cannot be used as the
// folders turned out (-o with a folder of several files).
std::vector<PlannedFile> PlanBatch(const Invocation& invocation, std::string& error);

// The files a folder stands for: its documents (FILE.xml) for pack, its
// binary files (by the kinds' extensions) otherwise; not those of folders
// inside it, which hold a game's pictures and music or the outputs of
// earlier runs (unpack -d translation), not more of its files. Sorted by
// name. False, with `reason` in one line, when the
// folder cannot be listed.
bool FolderInputs(const std::string& folder, Verb verb, std::vector<std::string>& inputs, std::string& reason);
