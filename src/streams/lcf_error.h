// Failures of the binary format.
#pragma once

#include <stdexcept>
#include <string>

namespace tamarak {

// A broken invariant of the binary format (a read past the end of the file,
// a negative length, a list that does not end where its chunk ends, a write
// that did not store everything). The streams and codecs throw it; the
// whole-file operations catch it and report a failed load or save, so no
// caller ever goes on with data that was not read or written.
class LcfError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A chunk whose length does not fit the kind of its field. Thrown before any
// byte of the chunk body is used; the record reader catches it, warns, and
// skips the chunk by its length.
class ChunkLengthError : public LcfError {
 public:
  using LcfError::LcfError;
};

}  // namespace tamarak
