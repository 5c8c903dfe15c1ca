#include "records/record_codec.h"

namespace tamarak {

int32_t ReadChunkInt(LcfInputStream& stream, uint32_t length, const char* rule) {
  if (length < 1 || length > 5) throw ChunkLengthError(rule);
  uint32_t value = 0;
  uint8_t first = 0;
  for (uint32_t i = 0; i < length; ++i) {
    uint8_t byte;
    stream.Read(byte);
    if (i == 0) first = byte;
    value = value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) {
      // The integer must end exactly where the chunk ends; anything else is
      // a chunk this field cannot hold (for example a record of a later
      // engine version in place of a number).
      if (i + 1 != length) throw ChunkLengthError(rule);
      if (length > 1 && !IsShortestBer(first, length, value)) stream.MarkNoncanonical();
      return static_cast<int32_t>(value);
    }
  }
  throw ChunkLengthError(rule);
}

}  // namespace tamarak

namespace tamarak {

// The unsigned reading takes -2147483648 to 4294967295 and keeps the bits,
// which is both forms of a signed number.
bool ValueCodec<std::vector<int32_t>>::ParseValueXml(std::vector<int32_t>& value, const std::string& text) {
  std::vector<uint32_t> bits;
  bool read = XmlInput::Read(text, bits);
  value.assign(bits.begin(), bits.end());
  return read;
}

}  // namespace tamarak
