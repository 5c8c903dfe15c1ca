// Changes to single chunks of a binary game file, made on the file's own
// bytes: every other byte stays as it was, and only the lengths that
// enclose a changed chunk (and the size chunk that counts it) change.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "game_texts.h"

namespace tamarak {
namespace translation {

struct ChunkEdit {
  std::vector<ChunkStep> steps;
  std::string body;
  // The chunk before the edited one that holds its length, 0 for none.
  int32_t size_chunk = 0;
};

// The file (a header string, then the root record's chunks to its end)
// with the edits made; false, with `error` set, when a chunk of an edit's
// path is not in the file.
bool SpliceChunks(std::string_view file, const std::vector<ChunkEdit>& edits, std::string& out, std::string& error);

// The body of the chunk at `steps`; false when the file has no such chunk.
bool FindChunk(std::string_view file, const std::vector<ChunkStep>& steps, std::string& body, std::string& error);

// An event command as its list stores it, its text as stored bytes.
struct RawCommand {
  int32_t code = 0;
  int32_t indent = 0;
  std::string head;  // the stored code and indentation
  std::string text;
  std::string tail;  // the stored parameter count and parameters
  std::vector<int32_t> parameters;
};

// The commands of a command list's chunk body, and what follows the last
// (the list's end mark). False when the body is no command list.
bool ParseCommands(std::string_view body, std::vector<RawCommand>& commands, std::string& end);
std::string WriteCommands(const std::vector<RawCommand>& commands, const std::string& end);

// The engine's compressed integer: 7 bits a byte, the high bit set on all
// bytes but the last.
std::string Ber(uint32_t value);

}  // namespace translation
}  // namespace tamarak
