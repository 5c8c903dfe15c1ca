#include "kinds/move_commands.h"

namespace tamarak {

namespace {
using move_codes::CarriesA;
using move_codes::CarriesBC;
using move_codes::CarriesString;

int32_t CommandSize(const MoveCommand& command, LcfOutputStream& stream) {
  int32_t code = command.command_id;
  int32_t size = BerSize(code);
  if (CarriesString(code)) {
    int32_t length = stream.EncodedSize(command.parameter_string);
    size += BerSize(length) + length;
  }
  if (CarriesA(code)) size += BerSize(command.parameter_a);
  if (CarriesBC(code)) size += BerSize(command.parameter_b) + BerSize(command.parameter_c);
  return size;
}
}  // namespace

bool operator==(const MoveCommand& a, const MoveCommand& b) {
  return a.command_id == b.command_id && a.parameter_string == b.parameter_string &&
         a.parameter_a == b.parameter_a && a.parameter_b == b.parameter_b && a.parameter_c == b.parameter_c;
}

void ValueCodec<std::vector<MoveCommand>>::ReadValue(std::vector<MoveCommand>& value, LcfInputStream& stream,
                                                     uint32_t length) {
  // At the end of the file ReadInt gives 0 without moving on, so a length
  // the data cannot hold would never reach its end position.
  if (length > stream.Remaining()) throw LcfError("move command list runs past the end of the file");
  int64_t end = int64_t(stream.Tell()) + length;
  // Commands read after others already there are not written as these bytes.
  if (!value.empty()) stream.MarkNoncanonical();
  // A command that ends past the chunk end means the data is damaged; stop
  // rather than read on at a wrong position.
  do {
    stream.TakeListElements(value.size(), 1, sizeof(MoveCommand), "MoveCommand");
    MoveCommand command;
    command.command_id = stream.ReadInt();
    int32_t code = command.command_id;
    if (CarriesString(code)) {
      int32_t text_length = stream.ReadInt();
      if (text_length < 0) throw LcfError("negative text length in a move command");
      stream.ReadString(static_cast<uint32_t>(text_length), command.parameter_string);
    }
    if (CarriesA(code)) command.parameter_a = stream.ReadInt();
    if (CarriesBC(code)) {
      command.parameter_b = stream.ReadInt();
      command.parameter_c = stream.ReadInt();
    }
    if (stream.Tell() > end) throw LcfError("move command runs past the end of its chunk");
    // A number the end of the data cut off read as 0: writing would add
    // its bytes, so the chunk keeps the ones it has.
    if (stream.Eof()) stream.MarkNoncanonical();
    value.push_back(std::move(command));
  } while (stream.Tell() < end);
}

void ValueCodec<std::vector<MoveCommand>>::WriteValue(const std::vector<MoveCommand>& value,
                                                      LcfOutputStream& stream) {
  for (const MoveCommand& command : value) {
    int32_t code = command.command_id;
    stream.WriteInt(code);
    if (CarriesString(code)) {
      stream.WriteLengthAndString(command.parameter_string);
    }
    if (CarriesA(code)) stream.WriteInt(command.parameter_a);
    if (CarriesBC(code)) {
      stream.WriteInt(command.parameter_b);
      stream.WriteInt(command.parameter_c);
    }
  }
}

int32_t ValueCodec<std::vector<MoveCommand>>::ValueSize(const std::vector<MoveCommand>& value,
                                                        LcfOutputStream& stream) {
  int32_t size = 0;
  for (const MoveCommand& command : value) size += CommandSize(command, stream);
  return size;
}

}  // namespace tamarak
