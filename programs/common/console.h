// What the converter programs say on the console, and the wait that keeps a
// window opened by double-clicking from closing before it can be read.
#pragma once

#include <string>

// Call first in main. On Windows it makes the console show UTF-8, gives
// back the arguments in UTF-8 (the system passes them in the ANSI code
// page, which cannot hold every file name), keeps standard output and
// error from turning LF into CR LF, reads standard input unbuffered so
// that the program consumes no more of it than it uses, and makes a fault
// in any thread end the program with kFaultStatus and a message. Elsewhere,
// where terminals already speak UTF-8 and LF, it does nothing.
void PrepareConsole(int& argc, char**& argv);

// The exit status of a program that stopped on a fault (on Windows, where
// PrepareConsole sees to it; elsewhere the system reports the signal).
constexpr int kFaultStatus = 3;

// Waits for one key (in a Windows console any key; otherwise one
// character of standard input); returns at once when standard input has
// ended, since nobody is there to press a key.
void WaitForKey();

// Says on standard output that a key ends the program, then waits for it:
// someone who double-clicked the program needs time to read what went
// wrong, and to be told that the window waits for them.
void PauseBeforeExit();

// The failure report of one step: `first_line` (a printf format with one
// %s, for `name`) on standard output, `reason` (whole lines) on standard
// error, then the pause before exit.
void ReportFailure(const char* first_line, const std::string& name, const std::string& reason);

// One warning or hint line on standard error; `text` has no line end.
void Warn(const std::string& text);
