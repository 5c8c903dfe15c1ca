// Finding what interrupted writes left beside a target on POSIX systems.
#pragma once

#include <string>
#include <vector>

namespace tamarak {

// The paths of the temporary files beside `target` whose names start with
// `base` (its TemporaryBase, temporary_names.h) and that are older than
// kStaleTemporarySeconds. Listing a folder costs as much as
// it has entries, and a command that writes hundreds of files into one
// folder would list it once per file: a process lists each folder at most
// once in kStaleTemporarySeconds and remembers the stale temporaries of
// every target in it. One that was younger at the last listing is found at
// the next. Any thread may call it.
std::vector<std::string> StaleTemporariesOf(const std::string& target, const std::string& base);

}  // namespace tamarak
