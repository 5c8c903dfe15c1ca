// The properties the fuzz targets check, shared with the test suite, which
// replays the inputs the fuzzers once found.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace fuzz {

// Each takes input of any file kind (save, database, map, map tree): the
// kind its header or document root names, or every kind when it names
// none. Each returns an empty text when the input was handled soundly
// (read, or refused with a failed Result), otherwise what went wrong.

// Reading a binary file from bytes.
std::string CheckLoadBinary(const uint8_t* data, size_t size);
// Reading an XML document from bytes; one that reads without problems is
// written again and reads back to the same record.
std::string CheckLoadDocument(const uint8_t* data, size_t size);
// A binary file that loads is written again and gives back its own bytes
// (unless reading found it irregular: then it is written in the regular
// form, which reads and writes back to itself); through XML and back it
// gives the same document and the same binary bytes. Both in code pages
// 1252 and 932.
std::string CheckRoundTrip(const uint8_t* data, size_t size);

}  // namespace fuzz
