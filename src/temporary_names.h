// The names of the temporary files a replacement writes beside its target,
// so that the leftovers of an interrupted write can be recognised as its
// own and nothing else.
#pragma once

#include <cstdint>
#include <string>

namespace tamarak {

// What follows the target's name: ".tmp-" and six letters or digits.
constexpr char kTemporarySuffix[] = ".tmp-";
constexpr size_t kTemporaryRandomLength = 6;
// Names tried before giving up on finding a free one.
constexpr int kTemporaryNameAttempts = 100;

// A temporary file older than this was left by a write that was killed:
// no real write of a game file takes that long.
constexpr int64_t kStaleTemporarySeconds = 10 * 60;

// Whether `name` (a folder entry) is a temporary file of the target named
// `target_name` in the same folder: exactly the target's name, the suffix,
// and six letters or digits.
bool IsTemporaryOf(const std::string& name, const std::string& target_name);

// kTemporaryRandomLength random letters and digits for a new temporary
// name. Any thread may call it.
std::string RandomTemporaryLetters();

// The parts of a path: the folder ("." for a bare name) and the last name.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);
// How a message names the folder FolderOf gave: "the current folder" for
// ".", which a sentence could not end with, otherwise "the folder NAME".
std::string FolderPhrase(const std::string& folder);
// The path of the entry `name` in the folder that holds `path`: "a/x" for
// "a/b", "/x" for "/b", "x" for a bare "b".
std::string SiblingPath(const std::string& path, const std::string& name);

}  // namespace tamarak
