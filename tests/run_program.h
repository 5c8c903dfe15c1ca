// Starting the programs under test the way a user does: in a folder of
// their choosing, with arguments, standard input from a file and both
// outputs captured. The same on POSIX and Windows, with no shell between.
#pragma once

#include <string>
#include <vector>

namespace test {

struct ProgramRun {
  int status = -1;   // exit status; -1 when the program had to be stopped
  std::string out;   // standard output
  std::string err;   // standard error
  // What the program left unread of its standard input. The input is a
  // file the program shares with the test, so its position after the run
  // says how far the program read.
  std::string rest;
};

// Runs `program` with `arguments` in `folder`, `input` on standard input.
// A program still running after `timeout_seconds` is stopped, so that one
// that hangs cannot hang the suite.
ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& input, int timeout_seconds = 60);

// "a 'b c' ''" -> {"a", "b c", ""}: the tests write argument lists as a
// user types them in a POSIX shell, words split at blanks and single
// quotes keeping blanks or making an empty word.
std::vector<std::string> ShellWords(const std::string& words);

// Starts the program with its standard streams on the three files and
// waits for it; the exit status (or -1) and how many bytes of `input_path`
// it consumed. One implementation per system.
struct Started {
  int status = -1;
  long long consumed = 0;
};
Started StartAndWait(const std::string& program, const std::vector<std::string>& arguments, const std::string& folder,
                     const std::string& input_path, const std::string& out_path, const std::string& err_path,
                     int timeout_seconds);

}  // namespace test
