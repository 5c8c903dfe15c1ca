// The properties the fuzz targets check, shared with the test suite, which
// replays the inputs the fuzzers once found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Each returns an empty text when the input was handled soundly (loaded,
// or refused with a status that says why), otherwise what went wrong.

// Loading a binary save from bytes.
std::string CheckLoadBinary(const uint8_t* data, size_t size);
// Loading an XML save document from bytes.
std::string CheckLoadDocument(const uint8_t* data, size_t size);
// A binary save that loads is written again, read again, and gives the same
// bytes; through XML and back it gives the same document and the same
// binary bytes.
std::string CheckRoundTrip(const uint8_t* data, size_t size);

}  // namespace fuzz
