// Small helpers shared by the tests: hex bytes, scratch folders, and
// records written to and read from memory.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "kinds/event_commands.h"
#include "tamarak/result.h"
#include "records/record_codec.h"
#include "xml/xml_records.h"

namespace test {

// "01 0A ff" -> the three bytes.
inline std::string FromHex(const std::string& hex) {
  std::string bytes;
  std::istringstream in(hex);
  std::string token;
  while (in >> token) bytes += static_cast<char>(std::stoi(token, nullptr, 16));
  return bytes;
}

// The bytes as upper-case hex pairs separated by spaces.
inline std::string Hex(const std::string& bytes) {
  std::string out;
  char pair[4];
  for (unsigned char c : bytes) {
    std::snprintf(pair, sizeof pair, "%02X", c);
    if (!out.empty()) out += ' ';
    out += pair;
  }
  return out;
}

// Paths are UTF-8, as in the library: on Windows a plain string would be
// taken in the ANSI code page.
inline std::string ReadFile(const std::string& path) {
  std::ifstream in(std::filesystem::u8path(path), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// What a folder holds, opening nothing but regular files (a FIFO opened
// for reading would wait for a writer): links by their target.
inline std::map<std::string, std::string> FolderListing(const std::string& folder) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink())
      entries[name] = "link to " + std::filesystem::read_symlink(entry.path()).string();
    else if (entry.is_fifo())
      entries[name] = "FIFO";
    else
      entries[name] = ReadFile(entry.path().string());
  }
  return entries;
}

// The names of what a folder holds, opening none of it.
inline std::set<std::string> FolderNames(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(std::filesystem::u8path(path), std::ios::binary);
  out << bytes;
}

// A fresh folder that is removed again, optionally made the current one
// for the test's lifetime (the library reads RPG_RT.ini from there).
class ScratchDir {
 public:
  explicit ScratchDir(bool enter = true) {
    path_ = MakeUniqueFolder();
    if (enter) {
      previous_ = std::filesystem::current_path();
      std::filesystem::current_path(path_);
    }
  }
  ~ScratchDir() {
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    std::error_code ignored;
    std::filesystem::permissions(path_, std::filesystem::perms::owner_all, ignored);
    std::filesystem::remove_all(path_, ignored);
  }
  const std::string& path() const { return path_; }
  std::string File(const std::string& name) const { return path_ + "/" + name; }

 private:
  // In the system's folder for temporary files (/tmp, or TMPDIR; the
  // user's Temp folder on Windows), under a name no other test has.
  static std::string MakeUniqueFolder() {
    static std::mt19937_64 random{std::random_device{}()};
    const std::filesystem::path temp = std::filesystem::temp_directory_path();
    for (;;) {
      std::filesystem::path folder = temp / ("tamarak-test-" + std::to_string(random()));
      if (std::filesystem::create_directory(folder)) return folder.generic_string();
    }
  }

  std::string path_;
  std::filesystem::path previous_;
};

// Keeps every diagnostic it gets.
class RecordingSink : public tamarak::DiagnosticSink {
 public:
  void Report(const tamarak::Diagnostic& diagnostic) override { diagnostics.push_back(diagnostic); }
  // Each as "file:line: text" ("file:line:column: text" with a column,
  // "file: text" without a line), warnings with "warning: " before the text.
  std::vector<std::string> Lines() const {
    std::vector<std::string> lines;
    for (const tamarak::Diagnostic& d : diagnostics) {
      std::string line = d.file;
      if (d.line > 0) line += ":" + std::to_string(d.line);
      if (d.column > 0) line += ":" + std::to_string(d.column);
      line += ": ";
      if (d.severity == tamarak::Diagnostic::Severity::kWarning) line += "warning: ";
      lines.push_back(line + d.text);
    }
    return lines;
  }
  std::vector<tamarak::Diagnostic> diagnostics;
};

// Whether this process may read a file without read permission, or write
// into a folder without write permission: root may, and so may everyone on
// Windows, where permission bits only set the read-only attribute.
// Permission tests skip only then; CI runs them again as an unprivileged
// user.
inline bool PermissionsAreBypassed() {
  ScratchDir probe(false);
  std::string file = probe.File("locked");
  WriteFile(file, "x");
  std::filesystem::permissions(file, std::filesystem::perms::none);
  std::FILE* opened = std::fopen(file.c_str(), "rb");
  if (opened) std::fclose(opened);
  return opened != nullptr;
}

// A record's binary body as WriteRecord writes it.
template <class S>
std::string WriteRecordBytes(const S& record, const std::string& encoding = "") {
  tamarak::LcfOutputStream out(tamarak::LcfOutputStream::ToMemory{}, encoding);
  tamarak::StructInfo<S>::WriteRecord(record, out);
  return out.Bytes();
}

template <class S>
int32_t RecordSizeOf(const S& record, const std::string& encoding = "") {
  tamarak::LcfOutputStream out(tamarak::LcfOutputStream::ToMemory{}, encoding);
  return tamarak::StructInfo<S>::RecordSize(record, out);
}

// Reads a record body from bytes into `record` (which keeps what no chunk sets).
template <class S>
void ReadRecordBytes(const std::string& bytes, S& record, const std::string& encoding = "") {
  tamarak::LcfInputStream in(tamarak::LcfInputStream::FromMemory{}, bytes, encoding);
  tamarak::StructInfo<S>::ReadRecord(record, in);
}

// A record as an XML document: header line, then the record's type element.
template <class S>
std::string RecordXml(const S& record) {
  tamarak::XmlOutput out(tamarak::XmlOutput::ToMemory{});
  tamarak::WriteRecordXml(record, out);
  return out.Text();
}

// Reads a document whose root element is the record's type element.
template <class S>
bool ReadRecordXml(const std::string& document, S& record) {
  tamarak::XmlInput in(tamarak::XmlInput::FromMemory{}, document);
  in.InstallHandler(new tamarak::RecordXmlHandler<S>(record));
  return in.Parse();
}

// A table row for reading: bytes of a record body, and whether they read
// as expected.
struct ReadCase {
  const char* name;
  std::string input_hex;
  std::function<bool(const std::string&)> reads_as_expected;
};

// Reads the bytes into a fresh record and compares it with the default
// record changed by `edit`.
template <class S>
ReadCase ReadsAs(const char* name, std::string input_hex, std::function<void(S&)> edit) {
  return {name, std::move(input_hex), [edit](const std::string& bytes) {
            S read;
            ReadRecordBytes(bytes, read);
            S expected;
            edit(expected);
            return read == expected;
          }};
}

// A table row for writing: the bytes and the size of a record built by
// `edit` from a default one, and the bytes expected.
struct BytesCase {
  const char* name;
  std::function<std::string()> write;
  std::function<int32_t()> size;
  std::string expected_hex;
};

template <class S>
BytesCase Case(const char* name, std::function<void(S&)> edit, std::string expected_hex) {
  auto build = [edit] {
    S record;
    edit(record);
    return record;
  };
  return {name, [build] { return WriteRecordBytes(build()); }, [build] { return RecordSizeOf(build()); },
          std::move(expected_hex)};
}

// The edit that leaves a default record as it is.
template <class S>
void Default(S&) {}

// One event command (code 150, text "A", parameters 0 and 1) and its list
// body: 8 bytes and the 4-byte terminator.
inline std::vector<tamarak::EventCommand> OneCommand() { return {tamarak::EventCommand{150, 0, "A", {0, 1}}}; }
const char* const kOneCommandHex = "81 16 00 01 41 02 00 01 00 00 00 00";

// Writes the record and expects exactly `hex`, a RecordSize equal to the
// bytes written, and the same record read back from them.
template <class S>
void ExpectBinaryForm(const S& record, const std::string& hex, const std::string& encoding = "") {
  std::string bytes = WriteRecordBytes(record, encoding);
  EXPECT_EQ(Hex(bytes), hex);
  EXPECT_EQ(RecordSizeOf(record, encoding), static_cast<int32_t>(bytes.size()));
  S back;
  ReadRecordBytes(bytes, back, encoding);
  EXPECT_EQ(back, record);
}

// Reads a record body into a fresh record and expects that writing it again
// gives exactly the bytes read.
template <class S>
void ExpectBytesComeBack(const std::string& hex, const std::string& encoding = "") {
  S record;
  ReadRecordBytes(FromHex(hex), record, encoding);
  EXPECT_EQ(Hex(WriteRecordBytes(record, encoding)), Hex(FromHex(hex)));
  EXPECT_EQ(RecordSizeOf(record, encoding), static_cast<int32_t>(FromHex(hex).size()));
}

// Reads the record's document back and expects the same record, without a
// single diagnostic.
template <class S>
void ExpectXmlReadsBack(const std::string& xml, const S& record) {
  S back;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(ReadRecordXml(xml, back));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(back, record);
}

}  // namespace test

// ---------------------------------------------------------------------------
// A save such as a game in progress leaves behind: text with accents and
// markup characters, lists with ids out of order, move routes and event
// command lists, counts equal to their arrays (as real saves keep them; a
// document whose counts disagree is refused) beside byte sizes that are
// not counts, and doubles that six digits do not hold. Every text is representable in code page 1252.
#include "tables/table_records.h"

namespace test {

inline tamarak::Save SampleSave() {
  using namespace tamarak;
  Save save;
  save.title.timestamp = 41234.56789;
  save.title.hero_name = "Caf\xC3\xA9 Alex";
  save.title.hero_level = 12;
  save.title.hero_hp = 240;
  save.title.face1_name = "Heroes";
  save.title.face1_id = 2;

  save.system.frame_count = 100000;
  save.system.graphics_name = "System";
  save.system.switches = {true, false, true, true};
  save.system.switches_size = 4;
  save.system.variables = {7, -1, 1200};
  save.system.variables_size = 3;
  save.system.current_music.name = "Theme";
  save.system.current_music.volume = 80;
  save.system.cursor_se.name = "Cursor1";
  save.system.cursor_se.balance = 0;
  save.system.transition_out = 0;
  save.system.save_allowed = true;
  save.system.save_count = 300;
  save.system.save_slot = 2;

  save.screen.tint_current_red = 100.0;
  save.screen.flash_current_level = 0.1;
  save.screen.weather = 2;

  SavePicture sunset;
  sunset.id = 3;
  sunset.name = "sunset";
  sunset.finish_x = 0.5;
  sunset.current_rotation = 3.14159265358979;
  SavePicture plain;
  plain.id = 1;
  save.pictures = {sunset, plain};

  save.party_location.map_id = 1;
  save.party_location.position_x = 5;
  save.party_location.position_y = 9;
  MoveCommand step;
  step.command_id = 1;
  MoveCommand wait;
  wait.command_id = 32;
  wait.parameter_a = 4;
  MoveCommand graphic;
  graphic.command_id = 34;
  graphic.parameter_string = "hero";
  graphic.parameter_a = 2;
  MoveCommand sound;
  sound.command_id = 35;
  sound.parameter_string = "se";
  sound.parameter_a = 100;
  sound.parameter_b = 100;
  sound.parameter_c = 50;
  save.party_location.move_route.move_commands = {step, wait, graphic, sound};
  save.party_location.move_route.repeat = false;
  save.boat_location.map_id = 2;
  save.airship_location.sprite2_name = "Airship";

  SaveActor alex;
  alex.id = 1;
  alex.name = "Alex";
  alex.title = "a&b<c> \"q\" 'x'\ttab\r\nnext\x01";
  alex.level = 12;
  alex.skills = {1, 2, -3};
  alex.skills_size = 3;
  alex.equipped = {1, 0, 0, 0, 0};
  alex.battle_commands = {1, 0xFFFFFFFFu};
  alex.status_size = 0;
  alex.two_weapon = true;
  SaveActor bea;
  bea.id = 4;
  bea.name = "B\xE2\x82\xAC" "a";  // the euro sign is 0x80 in 1252
  save.actors = {alex, bea};

  save.inventory.party = {1, 4};
  save.inventory.party_size = 2;
  save.inventory.item_ids = {1, 2};
  save.inventory.item_counts = {3, 99};
  save.inventory.item_usage = {0, 1};
  save.inventory.items_size = 2;
  save.inventory.gold = 1000000;
  save.inventory.steps = 12345;

  SaveTarget first;
  first.id = 5;
  first.map_id = 1;
  first.map_x = 3;
  SaveTarget second;
  second.id = 2;
  second.switch_on = true;
  save.targets = {first, second, first};

  SaveMapEvent event;
  event.id = 3;
  event.position_x = 4;
  event.position_y = 9;
  event.anim_frame = 0;
  event.move_route.move_commands = {step};
  EventCommand message;
  message.code = 10110;
  message.string = "Bonjour,\n\xC3\xA7" "a va ?";
  message.parameters = {0, 0, 0, 2};
  EventCommand end;
  end.code = 10;
  end.indent = 1;
  SaveEventCommands frame;
  frame.id = 1;
  frame.commands = {message, end};
  frame.commands_size = 2;
  frame.current_command = 1;
  frame.unknown_16 = {1, 2, 3};
  event.event_data.commands = {frame};
  save.map_info.chipset_id = 1;
  save.map_info.events = {event};
  save.map_info.lower_tiles = {0, 1, 2, 255};
  save.map_info.parallax_name = "sky";

  save.unknown_70 = 3;
  EventCommand call;
  call.code = 11410;
  call.parameters = {1};
  SaveEventCommands interpreter;
  interpreter.id = 1;
  interpreter.commands = {call};
  interpreter.commands_size = 0;
  save.events.events = {interpreter};
  save.events.events_size = 1;

  SaveCommonEvent common;
  common.id = 2;
  common.event_data.time_left = 30;
  save.common_events = {common};
  return save;
}

}  // namespace test
