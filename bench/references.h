// What each conversion stage is measured against, over the same bytes: the
// least work that still touches every byte the stage touches. A stage's
// figure is then a ratio to its reference in the same run, which holds on
// another machine where a time in MB/s does not.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace bench {

// Every byte of a binary file read as a run of BER integers: seven bits a
// byte, a clear high bit ends the number, as the codec reads its ids,
// sizes and integers. Strings and fixed-width arrays are read the same way
// here, which costs the reference no less than a copy would; a number is
// cut after five bytes, as the codec refuses longer ones.
struct BerValue {
  uint64_t bits;  // the payload, 7 bits a byte
  uint8_t width;  // bytes it took: 1 to 5
  bool open;      // its last byte has the high bit (cut, or the file ended)
};

// The sum of every number, so that the loop cannot be left out; `count`
// gets how many numbers the bytes held.
uint64_t BerDecodeSum(std::string_view bytes, size_t& count);
// The numbers of `bytes`, for the encode loop to write back.
std::vector<BerValue> BerValues(std::string_view bytes);
// Writes `values` into `out`, sized first as the codec's writer does: the
// same bytes they were read from.
void BerEncode(const std::vector<BerValue>& values, std::string& out);

// A document as a serializer receives it: each element's name, attributes
// and text in document order, text as the writer gets it (before escaping).
struct DocumentPiece {
  enum Kind : uint8_t { kOpen, kLeaf, kClose } kind;
  uint32_t depth;
  std::string name;
  std::string attributes;  // already as markup: ` id="1"`
  std::string text;        // kLeaf only
};
struct PreparedDocument {
  std::string prolog;  // everything before the document element
  std::vector<DocumentPiece> pieces;
};

// False when `xml` does not parse.
bool PrepareDocument(std::string_view xml, PreparedDocument& out);
// Writes the pieces back as the document writer lays them out (one space of
// indentation a level, a line per element) and escapes text as it does.
void WritePieces(const PreparedDocument& document, std::string& out);

// Expat over the whole document in one call, with handlers that do
// nothing: the least a reader built on it can cost.
bool ExpatParse(std::string_view xml);

}  // namespace bench
