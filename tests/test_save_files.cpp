// Whole save files: the binary container (header, root record, timestamp,
// trace) and the XML document, through the file operations.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>

#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace {

using tamarak::Options;
using tamarak::Result;
using tamarak::Save;

// The count byte 0x0B and its eleven letters take 12 bytes, so the root record's first chunk
// starts at offset 12. The offsets checked below build on that.
const char kHeader[] = "0B 4C 63 66 53 61 76 65 44 61 74 61";  // 11, "LcfSaveData"

// Runs every test in a fresh current folder, in the default code page 1252.
class SaveFilesTest : public ::testing::Test {
 protected:
  // Names are collected into a set because directory iteration has no fixed order. Tests compare
  // the whole set, so a temporary file left behind by a save fails them too.
  std::set<std::string> Entries() const {
    std::set<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.path()))
      names.insert(entry.path().filename().string());
    return names;
  }

  // GoogleTest builds a new fixture object for each test, so the relative names the tests share,
  // such as Save01.lsd, never meet a file of an earlier test.
  test::ScratchDir dir_;
};

// Gives a double as the eight bytes a file holds: 1.0 becomes 00 00 00 00 00 00 F0 3F. The copy is
// in host order, so the comparisons with file bytes hold only where that order is the file's.
std::string DoubleBytes(double value) {
  std::string bytes(8, '\0');
  std::memcpy(&bytes[0], &value, 8);  // little-endian host
  return bytes;
}

// Current time as a day count with a fraction, in which the Unix epoch is 25569.0 and half a day
// later is 25569.5. std::time counts whole seconds, so the result moves in steps of 1/86400.
double DaysNow() { return static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0; }

// The stamp and trace the programs ask for.
Options Stamped() {
  // The trace goes to standard output, so a test that uses these options has to capture it.
  Options options;
  options.stamp = true;
  options.trace = true;
  return options;
}

}  // namespace

TEST_F(SaveFilesTest, HeaderAloneLoadsAsDefaultSave) {
  test::WriteFile("Save01.lsd", test::FromHex(kHeader));
  // Starting from a filled save shows that loading resets what the caller's record held. With an
  // empty one the final comparison would pass even if loading changed nothing.
  Save save = test::SampleSave();
  Result result = tamarak::LoadBinary("Save01.lsd", save);
  ASSERT_TRUE(result) << result.message;
  EXPECT_TRUE(save == Save{});
}

TEST_F(SaveFilesTest, FilesWithoutTheHeaderAreRejected) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // Each case breaks the header in one way: no bytes, a count that fits its letters but is not 11,
  // a wrong last letter, a wrong case, a count of 11 with only five letters behind it, and plain
  // text.
  const std::vector<Case> cases = {
      {"empty file", ""},
      {"length 10 and the first ten letters", test::FromHex("0A 4C 63 66 53 61 76 65 44 61 74")},
      {"eleventh letter differs", test::FromHex("0B 4C 63 66 53 61 76 65 44 61 74 62")},
      {"first letter in lower case", test::FromHex("0B 6C 63 66 53 61 76 65 44 61 74 61")},
      {"length 11 but the file ends early", test::FromHex("0B 4C 63 66 53 61")},
      {"thirteen bytes of text", "placeholder\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile("Save02.lsd", c.bytes);
    Save save;
    Result result = tamarak::LoadBinary("Save02.lsd", save);
    // A header cut short counts as the wrong kind of file, not as a damaged save. Damage is
    // reported only once the header has been recognised.
    EXPECT_EQ(result.status, tamarak::Status::kWrongKind);
    EXPECT_EQ(result.message, "Save02.lsd is not a valid game save.\n");
  }
}

TEST_F(SaveFilesTest, MissingFilesAreReported) {
  Save save;
  EXPECT_EQ(tamarak::LoadBinary("Save09.lsd", save).message, "Couldn't find Save09.lsd save file.\n");
  EXPECT_EQ(tamarak::LoadDocument("Save09.xml", save).message, "Couldn't find Save09.xml save file.\n");
}

TEST_F(SaveFilesTest, DefaultSaveWritesItsNestedRecordsAndTracesTheRest) {
  const Save save;
  double before = DaysNow();
  // Capturing has to begin before the save and end right after it, so that the string holds the
  // trace and nothing else.
  testing::internal::CaptureStdout();
  Result result = tamarak::SaveBinary("Save01.lsd", save, Stamped());
  std::string trace = testing::internal::GetCapturedStdout();
  ASSERT_TRUE(result) << result.message;
  double after = DaysNow();
  Save back;
  ASSERT_TRUE(tamarak::LoadBinary("Save01.lsd", back));
  // The stamp must lie between the two clock readings. The lower bound gives way by one second,
  // the upper one not at all.
  EXPECT_GE(back.title.timestamp, before - 1.0 / 86400);
  EXPECT_LE(back.title.timestamp, after);

  // The title holds the stamped timestamp; every other nested record is at
  // its defaults, SaveSystem with its 24 Music and Sound fields (id 01 00
  // each). The root record has no terminator.
  std::string system;
  // Two runs of twelve ids give 24 empty chunks of three bytes, 72 in all. With the record's
  // terminator that makes 73, the length 0x49 written after id 0x65 below.
  for (int id = 0x47; id <= 0x52; ++id) system += std::string{char(id), 0x01, 0x00};
  for (int id = 0x5B; id <= 0x66; ++id) system += std::string{char(id), 0x01, 0x00};
  // The title's length 0x0B is the id and length of its one chunk (2 bytes), the double (8) and
  // the terminator (1). Ids 67, 6C, 6E, 70 and 72 are absent: they are the five fields the trace
  // below marks as default.
  std::string expected = test::FromHex(kHeader) + test::FromHex("64 0B 01 08") + DoubleBytes(back.title.timestamp) +
                         test::FromHex("00 65 49") + system +
                         test::FromHex(
                             "00 66 01 00 68 04 29 01 00 00 69 04 29 01 00 00 6A 04 29 01 00 00"
                             " 6B 04 29 01 00 00 6D 01 00 6F 01 00 71 01 00");
  EXPECT_EQ(test::Hex(test::ReadFile("Save01.lsd")), test::Hex(expected));

  // Each field's line begins with the line break instead of ending with it, so the trace opens
  // with an empty line and has no break at its end.
  EXPECT_EQ(trace,
            "\ntitle\nsystem\nscreen\npictures -> default\nparty_location\nboat_location\nship_location"
            "\nairship_location\nactors -> default\ninventory\ntargets -> default\nmap_info\nunknown_70 -> default"
            "\nevents\ncommon_events -> default");

  // Putting the original timestamp back lets one comparison cover all the remaining fields.
  back.title.timestamp = save.title.timestamp;
  EXPECT_TRUE(back == save) << "only the stamp differs";
}

TEST_F(SaveFilesTest, SavingTwiceChangesOnlyTheTimestamp) {
  const Save save = test::SampleSave();
  // Only the stamp is asked for here; a trace would print into the test's own output.
  Options options;
  options.stamp = true;
  double before = DaysNow();
  ASSERT_TRUE(tamarak::SaveBinary("Save01.lsd", save, options));
  ASSERT_TRUE(tamarak::SaveBinary("Save02.lsd", save, options));
  double after = DaysNow();
  Save first_back, second_back;
  ASSERT_TRUE(tamarak::LoadBinary("Save01.lsd", first_back));
  ASSERT_TRUE(tamarak::LoadBinary("Save02.lsd", second_back));
  double first_stamp = first_back.title.timestamp;
  double second_stamp = second_back.title.timestamp;
  EXPECT_GE(first_stamp, before - 1.0 / 86400);
  // Both saves can fall within the same second, so equal stamps are allowed.
  EXPECT_LE(first_stamp, second_stamp);
  EXPECT_LE(second_stamp, after);

  std::string first = test::ReadFile("Save01.lsd");
  std::string second = test::ReadFile("Save02.lsd");
  // Equal sizes are required first, since the checks below compare the two files at the same
  // offsets.
  ASSERT_EQ(first.size(), second.size());
  // Header, then chunk 0x64 (title) with its length, then chunk 0x01 of
  // 8 bytes: the timestamp.
  ASSERT_GT(first.size(), 24u);
  // Byte 13, the title's length, is not checked against a number because it depends on the
  // sample's title. It takes one byte, which is why the timestamp chunk's id is at 14 and its
  // value fills bytes 16 to 23.
  EXPECT_EQ(test::Hex(first.substr(12, 1)), "64");
  EXPECT_EQ(test::Hex(first.substr(14, 2)), "01 08");
  EXPECT_EQ(test::Hex(first.substr(16, 8)), test::Hex(DoubleBytes(first_stamp)));
  EXPECT_EQ(test::Hex(second.substr(16, 8)), test::Hex(DoubleBytes(second_stamp)));
  EXPECT_EQ(test::Hex(first.substr(0, 16)), test::Hex(second.substr(0, 16)));
  // From byte 24 on nothing may differ. With the comparison of the first 16 bytes above, this
  // leaves only the timestamp free to change.
  EXPECT_TRUE(first.compare(24, std::string::npos, second, 24, std::string::npos) == 0);
}

TEST_F(SaveFilesTest, BinaryRoundTripKeepsEveryField) {
  const Save save = test::SampleSave();
  // Without the stamp option the timestamp is written as it is, so the whole record can be
  // compared afterwards.
  ASSERT_TRUE(tamarak::SaveBinary("Save03.lsd", save));
  Save back;
  Result result = tamarak::LoadBinary("Save03.lsd", back);
  ASSERT_TRUE(result) << result.message;
  EXPECT_TRUE(back == save);
  // The euro sign is three bytes in UTF-8 and one in code page 1252, so this name passes through a
  // real conversion. The literal is split because the letter a would otherwise be read as another
  // digit of the hex escape.
  EXPECT_EQ(back.actors.at(1).name,
            "B\xE2\x82\xAC"
            "a");
  EXPECT_EQ(Entries(), (std::set<std::string>{"Save03.lsd"}));
}

TEST_F(SaveFilesTest, RootRecordEndsAtEndOfFileOrAtChunkZero) {
  struct Case {
    const char* what;
    const char* chunks;
    int32_t unknown_70;
    int32_t chipset_id;
  };
  // In the first case 70 is the id, 01 the length and 05 the value. In the second, chunk 6F has a
  // body of four bytes, 05 01 07 00, whose last byte ends the nested record; the 00 after it ends
  // the root. A field whose chunk is absent stays at -1.
  const std::vector<Case> cases = {
      {"file ends after a complete chunk", "70 01 05", 5, -1},
      {"chunk id 0 at the very end", "6F 04 05 01 07 00 00", -1, 7},
      {"chunk id 0 after a chunk", "70 01 05 00", 5, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::WriteFile("Save04.lsd", test::FromHex(kHeader) + test::FromHex(c.chunks));
    Save save;
    Result result = tamarak::LoadBinary("Save04.lsd", save);
    ASSERT_TRUE(result) << result.message;
    EXPECT_EQ(save.unknown_70, c.unknown_70);
    EXPECT_EQ(save.map_info.chipset_id, c.chipset_id);
  }
}

// A chunk id 0 with chunks behind it would silently drop them: such a file
// is damaged, not a save that ends early.
TEST_F(SaveFilesTest, ChunkZeroWithDataBehindItIsDamage) {
  test::WriteFile("Save04.lsd", test::FromHex(kHeader) + test::FromHex("6F 04 05 01 07 00 00 70 01 05"));
  Save save;
  Result result = tamarak::LoadBinary("Save04.lsd", save);
  EXPECT_EQ(result.status, tamarak::Status::kDamaged);
  // The header takes bytes 0 to 11, the chunk 12 to 17 and the zero id byte 18. The reported
  // offset is the one after it, where the unexpected data begins.
  EXPECT_EQ(result.offset, 19);
  EXPECT_EQ(result.message, "Save04.lsd is damaged at byte 19 (chunk id 0 with data behind it).\n");
}

TEST_F(SaveFilesTest, EveryPrefixOfASaveLoadsOrFailsWithItsName) {
  std::string bytes;
  ASSERT_TRUE(tamarak::WriteBinary(test::SampleSave(), bytes));
  // Where the root record's chunks begin and end.
  struct Span {
    // body is the first byte after the chunk's length, and end is the first byte after its
    // contents, which is where the next chunk starts.
    size_t start, body, end;
  };
  std::vector<Span> chunks;
  size_t pos = 12;
  // Reads one number at pos and moves past it: seven bits a byte, high part first, with the top
  // bit set while more bytes follow. 81 00 gives 1 * 128 + 0 = 128. Because at() checks its index,
  // running off the end throws instead of reading on.
  auto ber = [&]() {
    uint32_t value = 0;
    for (;;) {
      unsigned char byte = static_cast<unsigned char>(bytes.at(pos++));
      value = (value << 7) | (byte & 0x7F);
      if (!(byte & 0x80)) return value;
    }
  };
  // The chunks are found here without the library's reader, so the expectations do not depend on
  // the code under test. The loop relies on the root record being written without a terminator.
  while (pos < bytes.size()) {
    Span span;
    span.start = pos;
    ber();
    uint32_t length = ber();
    span.body = pos;
    pos += length;
    span.end = pos;
    chunks.push_back(span);
  }
  // A wrong length would carry pos past the end, so this shows that the chunks fill the file
  // exactly.
  ASSERT_EQ(pos, bytes.size());
  ASSERT_GE(chunks.size(), 10u);

  size_t loaded = 0, failed = 0;
  for (size_t size = 0; size <= bytes.size(); ++size) {
    SCOPED_TRACE(size);
    const std::string prefix = bytes.substr(0, size);
    test::WriteFile("Cut.lsd", prefix);
    Save save;
    Result result = tamarak::LoadBinary("Cut.lsd", save);
    // The header alone is a boundary too: a save with no chunks.
    bool at_boundary = size == 12;
    bool inside_body = false;
    for (const Span& span : chunks) {
      if (size == span.end) at_boundary = true;
      // Both comparisons are strict. A cut within the id or length, or right after the length, is
      // neither a boundary nor inside a body; such a file may load or fail, but a failure must
      // still name the file.
      if (size > span.body && size < span.end) inside_body = true;
    }
    if (result) {
      ++loaded;
      EXPECT_FALSE(inside_body) << "a chunk cut short loaded";
      if (at_boundary) {
        // The chunks that were there come back as they were.
        std::string again;
        ASSERT_TRUE(tamarak::WriteBinary(save, again));
        // Only the first bytes are compared because writing adds chunks the cut file lacked:
        // nested records are written even at their defaults.
        EXPECT_EQ(test::Hex(again.substr(0, size)), test::Hex(prefix));
      }
    } else {
      ++failed;
      EXPECT_FALSE(at_boundary) << result.message;
      EXPECT_NE(result.message.find("Cut.lsd"), std::string::npos) << result.message;
    }
  }
  // Every chunk end and the bare header must load, which is already one more than the number of
  // chunks.
  EXPECT_GT(loaded, chunks.size());
  // Most bytes of the sample lie inside chunk bodies, so most cuts must fail. This guards against
  // a reader that accepts nearly anything.
  EXPECT_GT(failed, bytes.size() / 2);
}

TEST_F(SaveFilesTest, DocumentHasTheLsdAndSaveFrame) {
  ASSERT_TRUE(tamarak::SaveDocument("Save05.xml", test::SampleSave()));
  std::string text = test::ReadFile("Save05.xml");
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  std::vector<std::string> lines;
  std::istringstream in(text);
  // std::getline drops the line breaks and yields no empty line after the last one, so
  // lines.back() is the closing root tag.
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  ASSERT_GE(lines.size(), 5u);
  EXPECT_EQ(lines[0], "<?xml version=\"1.1\" encoding=\"UTF-8\"?>");
  EXPECT_EQ(lines[1], "<LSD encoding=\"1252\">") << "the code page the text was in";
  EXPECT_EQ(lines[2], " <Save>");
  EXPECT_EQ(lines[lines.size() - 2], " </Save>");
  EXPECT_EQ(lines.back(), "</LSD>");

  // The fields of Save, each once, in table order, two spaces in.
  std::vector<std::string> fields;
  // Each level is indented by one space, so a field of Save has exactly two before its bracket,
  // and deeper lines fail the comparison. For "  <title>" the closing bracket is at 8, and 8 - 3 =
  // 5 characters from position 3 give "title".
  for (const std::string& line : lines)
    if (line.size() > 3 && line.compare(0, 3, "  <") == 0 && line[3] != '/')
      fields.push_back(line.substr(3, line.find('>') - 3));
  EXPECT_EQ(fields,
            (std::vector<std::string>{"title", "system", "screen", "pictures", "party_location", "boat_location",
                                      "ship_location", "airship_location", "actors", "inventory", "targets", "map_info",
                                      "unknown_70", "events", "common_events"}));
}

TEST_F(SaveFilesTest, DocumentRoundTripKeepsEveryField) {
  const Save save = test::SampleSave();
  ASSERT_TRUE(tamarak::SaveDocument("Save06.xml", save));
  // The sink receives the problems found while reading. An empty list shows that the reader
  // accepts the writer's own output without complaint.
  test::RecordingSink sink;
  Options options;
  options.diagnostics = &sink;
  Save back;
  Result result = tamarak::LoadDocument("Save06.xml", back, options);
  ASSERT_TRUE(result) << result.message;
  EXPECT_EQ(sink.Lines(), std::vector<std::string>{});
  EXPECT_TRUE(back == save);
  // The ones most likely to go wrong, named for the failure message.
  EXPECT_EQ(back.actors.at(0).title, save.actors.at(0).title);
  EXPECT_EQ(back.map_info.events.at(0).event_data.commands.at(0).commands.at(0).string,
            "Bonjour,\n\xC3\xA7"
            "a va ?");
  // An exact comparison on purpose: 0.1 has no finite binary form, so the document must carry
  // enough digits to give back the same double.
  EXPECT_EQ(back.screen.flash_current_level, 0.1);
  EXPECT_EQ(back.system.variables, save.system.variables);
  EXPECT_EQ(Entries(), (std::set<std::string>{"Save06.xml"}));
}

// Another root is a problem, reported with its line; the save inside is
// read all the same, and the caller decides what to do with it.
TEST_F(SaveFilesTest, DocumentWithAnotherRootNameIsReadWithOneProblem) {
  const Save save = test::SampleSave();
  std::string text;
  ASSERT_TRUE(tamarak::WriteDocument(save, text));
  const std::string root = "<LSD encoding=\"1252\">";
  ASSERT_EQ(text.find(root), text.find('\n') + 1);
  text.replace(text.find(root), root.size(), "<Root>");
  // rfind picks the closing tag at the end of the document, and 6 is the length of "</LSD>". Both
  // tags have to change together, or the document would no longer be well formed.
  text.replace(text.rfind("</LSD>"), 6, "</Root>");
  test::WriteFile("Save07.xml", text);

  Save back;
  // No sink is passed here, so the problem is printed to standard error.
  testing::internal::CaptureStderr();
  Result result = tamarak::LoadDocument("Save07.xml", back);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "line 2: Expecting LSD but got Root\n");
  EXPECT_EQ(result.status, tamarak::Status::kProblems);
  EXPECT_EQ(result.message, "Save07.xml has 1 problem.\n");
  EXPECT_TRUE(back == save);
}

TEST_F(SaveFilesTest, DocumentWithoutSomeFieldsKeepsTheirDefaults) {
  test::WriteFile("Save08.xml",
                  "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<LSD>\n <Save>\n  <unknown_70>4</unknown_70>\n"
                  "  <inventory><SaveInventory><gold>12</gold></SaveInventory></inventory>\n </Save>\n</LSD>\n");
  // The document leaves out most fields both of Save and of the nested inventory record, so
  // defaults are tested at two levels.
  Save back;
  ASSERT_TRUE(tamarak::LoadDocument("Save08.xml", back));
  Save expected;
  expected.unknown_70 = 4;
  expected.inventory.gold = 12;
  EXPECT_TRUE(back == expected);
}

TEST_F(SaveFilesTest, EmptyDocumentIsNotWellFormed) {
  test::WriteFile("Save09.xml", "");
  Save back;
  testing::internal::CaptureStderr();
  Result result = tamarak::LoadDocument("Save09.xml", back);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "line 1, column 1: no element found\n");
  EXPECT_EQ(result.status, tamarak::Status::kNotWellFormed);
  EXPECT_EQ(result.line, 1);
  EXPECT_TRUE(back == Save{});
}

namespace {
// Saving into `folder` fails: both saves report it with its cause, and
// whatever the folder held stays byte for byte.
void ExpectSavesFailIn(const std::string& folder, const std::string& cause) {
  // Builds the whole message for one file name. The binary save and the document save must word
  // the same cause in the same way.
  auto expected = [&](const std::string& name) {
    std::string path = folder + "/" + name;
    return "Couldn't write " + path + ": " + cause + ".\n";
  };
  // Maps each file name to its contents, so a changed, added or removed file shows up. A missing
  // folder gives an empty map, which lets the same helper serve that case; the folder must hold
  // plain files only.
  auto listing = [&]() {
    std::map<std::string, std::string> files;
    if (std::filesystem::exists(folder))
      for (const auto& entry : std::filesystem::directory_iterator(folder))
        files[entry.path().filename().string()] = test::ReadFile(entry.path().string());
    return files;
  };
  const auto before = listing();

  const Save save = test::SampleSave();
  Result binary = tamarak::SaveBinary(folder + "/Save01.lsd", save);
  EXPECT_EQ(binary.status, tamarak::Status::kCannotWrite);
  EXPECT_EQ(binary.message, expected("Save01.lsd"));
  Result document = tamarak::SaveDocument(folder + "/Save01.xml", save);
  EXPECT_EQ(document.status, tamarak::Status::kCannotWrite);
  EXPECT_EQ(document.message, expected("Save01.xml"));

  // This also catches a temporary file left by a failed save. It cannot tell a missing folder from
  // an empty one, so the caller checks for that itself.
  EXPECT_EQ(listing(), before);
}
}  // namespace

TEST_F(SaveFilesTest, SavingIntoAReadOnlyFolderFails) {
#ifdef _WIN32
  GTEST_SKIP() << "a Windows folder cannot be made read-only for its owner: the read-only attribute does not stop new files";
#else
  // Permission bits do not stop root, so the saves would succeed and the test would fail for no
  // fault of theirs.
  if (geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
  std::string folder = dir_.File("locked");
  std::filesystem::create_directory(folder);
  test::WriteFile(folder + "/Save01.lsd", "old contents");
  test::WriteFile(folder + "/Save01.xml", "old document");
  // Mode 0555 stops new entries in the folder, while the two files keep their own modes. The save
  // has to fail all the same, and the old contents have to survive.
  ASSERT_EQ(chmod(folder.c_str(), 0555), 0);
  ExpectSavesFailIn(folder, "permission denied in the folder " + folder);
  // Writing is allowed again so that the scratch folder can be emptied. The helper uses EXPECT
  // checks, which do not end the test, so a failed one still reaches this line.
  chmod(folder.c_str(), 0755);
#endif
}

TEST_F(SaveFilesTest, SavingIntoAMissingFolderFails) {
  ExpectSavesFailIn(dir_.File("missing"), "the folder " + dir_.File("missing") + " does not exist");
  // A failed save must not create the folder as a side effect.
  EXPECT_FALSE(std::filesystem::exists(dir_.File("missing")));
}

TEST_F(SaveFilesTest, FullDiskIsAFailedSave) {
  // On Linux, every write to this device fails as if the disk were full. Other systems may lack
  // it.
  if (!std::filesystem::exists("/dev/full")) GTEST_SKIP() << "no /dev/full";
  const Save save = test::SampleSave();
  EXPECT_EQ(tamarak::SaveBinary("/dev/full", save).message, "Couldn't write /dev/full: the disk is full.\n");
  EXPECT_EQ(tamarak::SaveDocument("/dev/full", save).message, "Couldn't write /dev/full: the disk is full.\n");
  // The path must still be a device: a save that put a new file in its place would leave a regular
  // file here.
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
}

TEST_F(SaveFilesTest, EventCommandWithCodeZeroIsNotSaved) {
  ASSERT_TRUE(tamarak::SaveBinary("Save10.lsd", test::SampleSave()));
  // A good save is written first, so that the refused one has something it could spoil.
  const std::string old_bytes = test::ReadFile("Save10.lsd");

  Save bad = test::SampleSave();
  tamarak::EventCommand zero;  // code 0 would read back as the end of the list
  // The sample has one command in this list, so the new one is the second, and the message counts
  // from one: "2 of 2".
  bad.events.events.at(0).commands.push_back(zero);
  Result result = tamarak::SaveBinary("Save10.lsd", bad);
  EXPECT_EQ(result.status, tamarak::Status::kCannotWrite);
  EXPECT_EQ(result.message,
            "Couldn't write Save10.lsd: event command 2 of 2 has code 0, which would end its list; give it a real "
            "code or remove it.\n");
  EXPECT_EQ(test::Hex(test::ReadFile("Save10.lsd")), test::Hex(old_bytes));
  EXPECT_EQ(Entries(), (std::set<std::string>{"Save10.lsd"}));
}

TEST_F(SaveFilesTest, ReplacingAFileKeepsItsModeAndItsLinks) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows files have no POSIX mode to keep, and symbolic links need a privilege that the tests do not have";
#else
  const Save save = test::SampleSave();
  test::WriteFile("Save01.lsd", "old");
  ASSERT_EQ(chmod("Save01.lsd", 0640), 0);
  ASSERT_TRUE(tamarak::SaveBinary("Save01.lsd", save));
  struct stat info;
  ASSERT_EQ(stat("Save01.lsd", &info), 0);
  // The mask drops the file type bits that st_mode also carries and keeps the permission bits.
  EXPECT_EQ(info.st_mode & 07777, 0640u);
  EXPECT_NE(test::ReadFile("Save01.lsd"), "old");

  // Saving through a link replaces the file it points to.
  std::filesystem::create_directory("elsewhere");
  test::WriteFile("elsewhere/Save02.xml", "old");
  // The target is a relative path, resolved from the folder that holds the link.
  std::filesystem::create_symlink("elsewhere/Save02.xml", "Save02.xml");
  ASSERT_TRUE(tamarak::SaveDocument("Save02.xml", save));
  EXPECT_TRUE(std::filesystem::is_symlink("Save02.xml"));
  Save back;
  // Loading by the target's own path shows that the new contents went there and not into a file in
  // place of the link.
  ASSERT_TRUE(tamarak::LoadDocument("elsewhere/Save02.xml", back));
  EXPECT_TRUE(back == save);
  EXPECT_EQ(Entries(), (std::set<std::string>{"Save01.lsd", "Save02.xml", "elsewhere"}));
  // Counts the entries of the target's folder: a single one means that saving through the link
  // left no temporary file beside the target.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator("elsewhere"), std::filesystem::directory_iterator()), 1);
#endif
}
