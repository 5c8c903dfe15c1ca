// The command line of tamarak: what to do, to which files, and how.
#pragma once

#include <string>
#include <vector>

#include "tamarak/code_page.h"

enum class Verb { kAuto, kUnpack, kPack };

struct Invocation {
  Verb verb = Verb::kAuto;
  std::vector<std::string> files;
  std::string output;        // -o: the one output file
  std::string directory;     // -d: the folder the outputs go to
  tamarak::CodePage encoding;  // --encoding
  bool encoding_given = false;
  int jobs = 0;              // -j; 0 until parsed: the number of cores
  bool stamp = false;        // --stamp
  bool help = false;
  bool version = false;
};

// Reads the arguments after the program name. False, with `error` saying
// what is wrong in one line, when they cannot be used.
bool ParseArguments(const std::vector<std::string>& arguments, Invocation& invocation, std::string& error);

// The text of --help: every option, the naming rules and the exit statuses.
const char* HelpText();
