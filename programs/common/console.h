// What the converter programs say on the console, and the wait that keeps a
// window opened by double-clicking from closing before it can be read.
#pragma once

#include <string>

// Waits for one character from standard input; returns at once when
// standard input has ended, since nobody is there to press a key.
void WaitForKey();

// The failure report of one step: `first_line` (a printf format with one
// %s, for `name`) on standard output, `reason` (whole lines) on standard
// error, then the wait for a key.
void ReportFailure(const char* first_line, const std::string& name, const std::string& reason);

// One warning or hint line on standard error; `text` has no line end.
void Warn(const std::string& text);
