// The console the programs talk to, the same on every system: messages
// and arguments in UTF-8, line ends as LF, and a wait for a key that holds
// a window opened by double-clicking.
#pragma once

// Call first in main. On Windows it makes the console show UTF-8, gives
// back the arguments in UTF-8 (the system passes them in the ANSI code
// page, which cannot hold every file name), keeps standard output and
// error from turning LF into CR LF, and reads standard input unbuffered so
// that the program consumes no more of it than it uses. Elsewhere it does
// nothing.
void PrepareConsole(int& argc, char**& argv);

// Waits for one key (one character of standard input), so that a window
// opened by double-clicking stays open long enough to read the message.
// When standard input has ended there is nobody to wait for.
void WaitForKey();
