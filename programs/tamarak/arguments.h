// The command line's arguments as UTF-8, which is what file names are
// inside the library on every system.
#pragma once

#include <string>
#include <vector>

// The arguments after the program's name. On Windows they are taken from
// the wide-character command line, since argv holds them in the ANSI code
// page, which cannot spell every file name.
std::vector<std::string> Utf8Arguments(int argc, char** argv);
