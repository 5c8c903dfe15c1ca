/*
 * Runs a program with its standard streams in scratch files and collects the results; a small
 * splitter makes argument lists from shell-like text.
 */
#include "run_program.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace test {

ProgramRun RunProgram(const std::string& program, const std::vector<std::string>& arguments,
                      const std::string& folder, const std::string& input, int timeout_seconds) {
  ScratchDir io(false);
  WriteFile(io.File("in"), input);
  Started started = StartAndWait(program, arguments, folder, io.File("in"), io.File("out"), io.File("err"),
                                 timeout_seconds);
  // Not fatal: after a timeout the run is still returned, with status -1.
  EXPECT_NE(started.status, -1) << program << " did not end within " << timeout_seconds << " s";
  ProgramRun run;
  run.status = started.status;
  run.out = ReadFile(io.File("out"));
  run.err = ReadFile(io.File("err"));
  // Input "5\nx" with 2 bytes consumed leaves "x"; a negative or too large count sets nothing.
  if (started.consumed >= 0 && static_cast<size_t>(started.consumed) <= input.size())
    run.rest = input.substr(static_cast<size_t>(started.consumed));
  return run;
}

std::vector<std::string> ShellWords(const std::string& words) {
  std::vector<std::string> result;
  std::string word;
  bool in_word = false, quoted = false;
  for (char c : words) {
    if (c == '\'') {
      quoted = !quoted;
      // Set at the quote itself, so '' yields an empty word; a'b c'd yields ab cd.
      in_word = true;
    } else if (!quoted && (c == ' ' || c == '\t')) {
      if (in_word) result.push_back(word);
      word.clear();
      in_word = false;
    } else {
      word += c;
      in_word = true;
    }
  }
  // The last word has no blank after it; an unclosed quote ends here too.
  if (in_word) result.push_back(word);
  return result;
}

}  // namespace test
