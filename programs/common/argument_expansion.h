// The file arguments of a command line made whole before its options are
// read: response files (@list.txt) on every system, and on Windows the
// wildcards * and ?, which a POSIX shell expands before the program starts
// but Windows hands over as typed.
#pragma once

#include <string>
#include <vector>

#ifdef _WIN32
constexpr bool kSystemLeavesWildcards = true;
#else
constexpr bool kSystemLeavesWildcards = false;
#endif

// What in a command line names no file: a verb that may come first, and
// the options whose value is the next argument. Any other argument that
// starts with '-' is an option too, up to "--"; everything else is a file.
struct CommandLineShape {
  std::vector<std::string> verbs;
  std::vector<std::string> options_with_value;
  bool expand_wildcards = kSystemLeavesWildcards;
};

// Replaces, among the file arguments only (never an option's value):
// - "@LIST" by the paths that the file LIST holds, one a line (UTF-8,
//   UTF-16 with its byte order mark, or on Windows the console's OEM code
//   page, in which dir /b > list.txt writes; empty lines are skipped). The paths
//   are taken as written: no wildcard or list inside is expanded again.
// - where `shape.expand_wildcards`, an argument with * or ? by the paths
//   that match it, in name order; one that matches nothing stays as
//   typed, so the conversion names it as a file that does not exist.
// A path that would be read as an option gets "./" in front.
// False, with `error` in one line, when a list cannot be read or holds no
// path, or when an argument that names no file holds several paths joined
// by spaces or line breaks (as a command line that was too long, or a list
// pasted into one argument, gives).
bool ExpandFileArguments(std::vector<std::string>& arguments, const CommandLineShape& shape, std::string& error);

// The paths of a response file, as ExpandFileArguments takes them; false,
// with `error`, when it cannot be read or is not text in UTF-8 or UTF-16.
bool ReadResponseFile(const std::string& path, std::vector<std::string>& paths, std::string& error);

// The existing paths that `pattern` matches, * and ? standing in any of
// its parts (folders too), in name order; empty when none does. As on
// Windows, letters match in either case; as in a shell, a name starting
// with '.' is matched only by a pattern part that starts with '.'.
std::vector<std::string> ExpandWildcards(const std::string& pattern);

// Whether `name` matches `pattern` in the way ExpandWildcards compares one
// part of a path: * any characters, ? one character (not one byte).
bool MatchesWildcard(const std::string& pattern, const std::string& name);
