#include "kinds/event_commands.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace tamarak {

namespace {
// Why a command of code 0 is refused both ways: the game engine takes its
// first byte, 0, for the end of the list.
const char kCodeZero[] = "has code 0, which would end its list";
// Steps over the BER integer at `at` in the `size` bytes at `bytes`, giving
// its value; false where it does not end within them or within five bytes.
bool SkipInt(const uint8_t* bytes, size_t size, size_t& at, uint32_t& value) {
  value = 0;
  for (size_t end = std::min(size, at + 5); at < end;) {
    const uint8_t byte = bytes[at++];
    value = value << 7 | (byte & 0x7F);
    if (!(byte & 0x80)) return true;
  }
  return false;
}

// The most commands a list makes room for at once, before they are read
// and before the budget for records (input_limits.h) is asked for each:
// 64 KB at most, and each command counted takes four bytes of the file at
// least, so the room stays within what the file holds.
constexpr size_t kCommandsAtOnce = 1024;

// The commands of the list in the `size` bytes at `bytes`, counted without
// reading them (up to kCommandsAtOnce), so that the list takes its room at
// once rather than growing; as many as were found before anything that
// the reader will look at more closely.
size_t CountCommands(const uint8_t* bytes, size_t size) {
  size_t count = 0;
  uint32_t value;
  for (size_t at = 0; at < size && bytes[at] != 0 && count < kCommandsAtOnce; ++count) {
    if (!SkipInt(bytes, size, at, value) || !SkipInt(bytes, size, at, value) || !SkipInt(bytes, size, at, value) ||
        value > size - at)
      break;
    at += value;
    uint32_t parameters;
    if (!SkipInt(bytes, size, at, parameters) || parameters > size - at) break;
    for (uint32_t i = 0; i < parameters; ++i)
      if (!SkipInt(bytes, size, at, value)) return count;
  }
  return count;
}

// A command with ASCII text (its own bytes in every code page), written
// with one check for room rather than one for each of its numbers; false,
// with nothing written, where the stream has less room.
bool WriteInRoom(const EventCommand& command, LcfOutputStream& stream) {
  constexpr size_t kNumber = 5;
  const std::string& text = command.string;
  const size_t most = 4 * kNumber + text.size() + kNumber * command.parameters.size();
  char* at = stream.Room(most);
  if (!at || !IsAsciiText(text)) return false;
  at = LcfOutputStream::PutBer(at, static_cast<uint32_t>(command.code));
  at = LcfOutputStream::PutBer(at, static_cast<uint32_t>(command.indent));
  at = LcfOutputStream::PutBer(at, static_cast<uint32_t>(text.size()));
  if (!text.empty()) std::memcpy(at, text.data(), text.size());
  at += text.size();
  at = LcfOutputStream::PutBer(at, static_cast<uint32_t>(command.parameters.size()));
  for (int32_t parameter : command.parameters) at = LcfOutputStream::PutBer(at, static_cast<uint32_t>(parameter));
  stream.Commit(at);
  return true;
}
}  // namespace

bool operator==(const EventCommand& a, const EventCommand& b) {
  return a.code == b.code && a.indent == b.indent && a.string == b.string && a.parameters == b.parameters;
}

void ValueCodec<std::vector<EventCommand>>::ReadValue(std::vector<EventCommand>& value, LcfInputStream& stream,
                                                      uint32_t length) {
  int64_t end = int64_t(stream.Tell()) + length;
  // Commands read after others already there are not written as these bytes.
  if (!value.empty()) stream.MarkNoncanonical();
  value.reserve(value.size() + CountCommands(stream.Ahead(), std::min<size_t>(length, stream.Remaining())));
  for (;;) {
    // The first byte is looked at where it lies: only a 0 is taken.
    if (stream.Remaining() == 0) {
      uint8_t first;
      stream.Read0(&first, 1, 1);
    }
    if (*stream.Ahead() == 0) {
      stream.Skip(1);
      break;
    }
    stream.TakeListElements(value.size(), 1, sizeof(EventCommand), "EventCommand");
    // Read in its place in the list: a failed read fails the whole file.
    EventCommand& command = value.emplace_back();
    const int32_t start = stream.Tell();
    command.code = stream.ReadInt();
    // Only the end of the list begins with a 0 byte; a code 0 in a longer
    // form reads as a command, but no document could give it back (see
    // WriteValue), so the file is refused where it stands.
    if (command.code == 0) {
      stream.Seek(start - stream.Tell());
      throw LcfError(std::string("an event command ") + kCodeZero + " (its code is stored in more than one byte)");
    }
    command.indent = stream.ReadInt();
    int32_t text_length = stream.ReadInt();
    if (text_length < 0) throw LcfError("negative text length in an event command");
    stream.ReadString(static_cast<uint32_t>(text_length), command.string);
    int32_t count = stream.ReadInt();
    // A negative count reads as no parameters (the chunk keeps its bytes).
    if (count < 0) stream.MarkNoncanonical();
    if (count > 0) {
      // Each parameter takes at least one byte.
      if (static_cast<size_t>(count) > stream.Remaining()) throw LcfError("parameter count larger than the file");
      command.parameters.reserve(static_cast<size_t>(count));
      for (int32_t i = 0; i < count; ++i) command.parameters.push_back(stream.ReadInt());
    }
    if (stream.Tell() > end) throw LcfError("stream.Tell() == endpos");
  }
  // The list ends with four 0 bytes, the first one read; the other three
  // are stepped over whatever they hold (the chunk keeps its bytes).
  const uint8_t* rest = stream.Ahead();
  if (stream.Remaining() < 3 || (rest[0] | rest[1] | rest[2]) != 0) stream.MarkNoncanonical();
  stream.Seek(3);
  if (stream.Tell() != end) throw LcfError("stream.Tell() == endpos");
}

int32_t ValueCodec<std::vector<EventCommand>>::ValueSize(const std::vector<EventCommand>& value,
                                                         LcfOutputStream& stream) {
  int32_t size = 4;
  for (const EventCommand& command : value) {
    int32_t text = stream.EncodedSize(command.string);
    size += BerSize(command.code) + BerSize(command.indent) + BerSize(text) + text +
            BerSize(static_cast<int32_t>(command.parameters.size()));
    for (int32_t parameter : command.parameters) size += BerSize(parameter);
  }
  return size;
}

void ValueCodec<std::vector<EventCommand>>::WriteValue(const std::vector<EventCommand>& value,
                                                       LcfOutputStream& stream) {
  for (size_t i = 0; i < value.size(); ++i)
    if (value[i].code == 0)
      throw LcfError("event command " + std::to_string(i + 1) + " of " + std::to_string(value.size()) + " " +
                     kCodeZero + "; give it a real code or remove it");
  for (const EventCommand& command : value) {
    if (WriteInRoom(command, stream)) continue;
    stream.WriteInt(command.code);
    stream.WriteInt(command.indent);
    stream.WriteLengthAndString(command.string);
    stream.WriteInt(static_cast<int32_t>(command.parameters.size()));
    for (int32_t parameter : command.parameters) stream.WriteInt(parameter);
  }
  for (int i = 0; i < 4; ++i) stream.WriteInt(0);
}

}  // namespace tamarak
