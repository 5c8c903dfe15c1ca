// Whether tamarak runs in a console window of its own, one that closes
// when it ends: double-clicked, or started with files dropped on it.
#pragma once

// True only on Windows, when no other process shares the console (a
// shell or a script would). Everywhere else the program never waits.
bool HasOwnConsoleWindow();

// Waits for the Enter key, so that the last messages can be read.
void WaitForKeyPress();

// Whether standard error goes to a terminal (where a progress line that
// rewrites itself can be read) rather than to a file or a pipe.
bool StderrIsTerminal();
