#include "tamarak/reader_struct.h"

namespace tamarak {

int32_t ReadChunkInt(LcfInputStream& stream, uint32_t length, const char* rule) {
  if (length < 1 || length > 5) throw ChunkLengthError(rule);
  uint32_t value = 0;
  for (uint32_t i = 0; i < length; ++i) {
    uint8_t byte;
    stream.Read(byte);
    value = value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) {
      // The integer must end exactly where the chunk ends; anything else is
      // a chunk this field cannot hold (for example a record of a later
      // engine version in place of a number).
      if (i + 1 != length) throw ChunkLengthError(rule);
      return static_cast<int32_t>(value);
    }
  }
  throw ChunkLengthError(rule);
}

void WarnSkippedChunk(LcfInputStream& stream, const char* record_name, int32_t id, int32_t length,
                      const char* rule) {
  char text[160];
  std::snprintf(text, sizeof text, "skipped chunk 0x%02X of %s: its %d bytes do not fit the field (%s)", id,
                record_name, length, rule);
  stream.Warn(text);
}

}  // namespace tamarak
