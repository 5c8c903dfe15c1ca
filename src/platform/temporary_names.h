// The names of the temporary files a replacement writes beside its target,
// so that the leftovers of an interrupted write can be recognised as its
// own and nothing else.
#pragma once

#include <cstdint>
#include <string>

namespace tamarak {

// A temporary file is named after its target, then ".~tamarak-", twelve
// letters or digits and ".tmp" ("Save01.lsd.~tamarak-k3J9xQ2mZ8aB.tmp"):
// a name no user would give a file, so that removing the leftovers of a
// killed write never takes a file of theirs.
constexpr char kTemporaryMarker[] = ".~tamarak-";
constexpr char kTemporaryEnding[] = ".tmp";
constexpr size_t kTemporaryRandomLength = 12;
// Names tried before giving up on finding a free one.
constexpr int kTemporaryNameAttempts = 100;
// The longest name that the common file systems take: 255 bytes on POSIX
// systems, 255 UTF-16 units on Windows, which any UTF-8 name of 255 bytes
// fits.
constexpr size_t kMaxNameLength = 255;

// A temporary file older than this was left by a write that was killed:
// no real write of a game file takes that long.
constexpr int64_t kStaleTemporarySeconds = 10 * 60;

// The start of the temporary names of the target named `target_name`: the
// name itself, or, where that would make a temporary name longer than
// `max_name` bytes, as much of its start as fits, cut between two
// characters. A target whose name is near the limit can still be written.
// Two long names with one start share it: their stale temporaries are
// this program's all the same.
std::string TemporaryBase(const std::string& target_name, size_t max_name = kMaxNameLength);

// A new temporary name (a name, not a path) for the target named
// `target_name`, random.
std::string NewTemporaryName(const std::string& target_name, size_t max_name = kMaxNameLength);

// Whether `name` (a folder entry) is a temporary file whose start is
// `base` (a TemporaryBase): exactly the base, the marker, twelve letters
// or digits and the ending.
bool IsTemporaryOf(const std::string& name, const std::string& base);

// The base of a temporary name; empty for any other name.
std::string TemporaryBaseOf(const std::string& name);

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
