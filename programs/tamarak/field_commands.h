// tamarak diff, get and set: the values of a game's files by field path.
#pragma once

#include <string>
#include <vector>

// Whether the arguments (after the program's name) start with one of the
// three verbs.
bool IsFieldCommand(const std::vector<std::string>& arguments);

// Runs the verb; returns the exit status (diff: 0 same, 1 different,
// 2 trouble; get and set: 0 done, 1 a path or value refused or nothing
// written, 2 trouble or an unusable command line).
int RunFieldCommand(const std::vector<std::string>& arguments);

// The lines of --help about the three verbs and the path grammar.
const char* FieldCommandsHelp();
