// The file operations of files.h on saves: both forms, on files and in
// memory, what each failure reports, and what goes to the diagnostics sink.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <ctime>
#include <filesystem>

#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace {

using tamarak::Options;
using tamarak::Result;
using tamarak::Save;
using tamarak::Status;

// A size byte, 0x0B, and eleven letters make 12 bytes, so chunk data appended to this header
// starts at offset 12. The header on its own is a complete save that reads as a default record.
const char kHeader[] = "0B 4C 63 66 53 61 76 65 44 61 74 61";  // 11, "LcfSaveData"

// GoogleTest builds a new fixture for every test, so the folder, the sink and the options start
// afresh each time. Tests change options_ freely without affecting one another.
class FileOperationsTest : public ::testing::Test {
 protected:
  FileOperationsTest() {
    // Code page 1252 is fixed here because several expectations depend on it, among them the
    // encoding a loaded document reports and which characters are replaced by '?'.
    options_.encoding = "1252";
    options_.diagnostics = &sink_;
  }
  std::string File(const std::string& name) const { return dir_.File(name); }

  // sink_ is declared before options_, which keeps a raw pointer to it; members are destroyed in
  // reverse order, so the sink outlives the options that refer to it.
  test::ScratchDir dir_{false};
  test::RecordingSink sink_;
  Options options_;
};

std::string Document(const std::string& inside_save) {
  return "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<LSD>\n <Save>\n" + inside_save + " </Save>\n</LSD>\n";
}

TEST_F(FileOperationsTest, SaveRoundTripsThroughBothFormsOnFilesAndInMemory) {
  const Save save = test::SampleSave();
  // The capture spans both file writes, so a stray trace from either form would show up in the
  // comparison with the empty string.
  testing::internal::CaptureStdout();
  ASSERT_TRUE(tamarak::SaveBinary(File("Save01.lsd"), save, options_));
  ASSERT_TRUE(tamarak::SaveDocument(File("Save01.xml"), save, options_));
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "") << "no trace unless asked for";

  std::string bytes, text;
  ASSERT_TRUE(tamarak::WriteBinary(save, bytes, options_));
  ASSERT_TRUE(tamarak::WriteDocument(save, text, options_));
  // The file functions must produce exactly the bytes of the in-memory ones. With that settled,
  // tests elsewhere in the suite can use whichever is handier.
  EXPECT_EQ(test::ReadFile(File("Save01.lsd")), bytes);
  EXPECT_EQ(test::ReadFile(File("Save01.xml")), text);

  Save from_file, from_bytes, from_document_file, from_text;
  EXPECT_TRUE(tamarak::LoadBinary(File("Save01.lsd"), from_file, options_));
  EXPECT_TRUE(tamarak::ReadBinary(bytes, from_bytes, options_));
  Result loaded = tamarak::LoadDocument(File("Save01.xml"), from_document_file, options_);
  EXPECT_TRUE(loaded) << loaded.message;
  // The code page comes back out of the document itself, where the write recorded it.
  EXPECT_EQ(loaded.encoding, "1252");
  EXPECT_TRUE(tamarak::ReadDocument(text, from_text, options_));
  EXPECT_TRUE(from_file == save);
  EXPECT_TRUE(from_bytes == save);
  EXPECT_TRUE(from_document_file == save);
  EXPECT_TRUE(from_text == save);
  EXPECT_EQ(sink_.Lines(), std::vector<std::string>{});
}

// A load replaces the whole record, so nothing of what it held before
// survives into the one read.
TEST_F(FileOperationsTest, LoadingStartsFromADefaultRecord) {
  // The target starts out full of sample data, so any field the read failed to reset would differ
  // from the nearly default record expected.
  Save target = test::SampleSave();
  ASSERT_TRUE(tamarak::ReadDocument(Document("  <unknown_70>4</unknown_70>\n"), target, options_));
  Save expected;
  expected.unknown_70 = 4;
  EXPECT_TRUE(target == expected);
  target = test::SampleSave();
  ASSERT_TRUE(tamarak::ReadBinary(test::FromHex(kHeader), target, options_));
  EXPECT_TRUE(target == Save{});
}

// One row of the failure table: run provokes the failure inside a scratch folder made for that
// row, and the other fields are what the Result must hold. An offset of -1 and a line of 0 mean
// that the failure has no such position.
struct FailureCase {
  const char* what;
  std::function<Result(const test::ScratchDir&, const Options&)> run;
  Status status;
  std::string message;  // with DIR for the scratch folder
  int64_t offset;
  int line;
};

// The placeholder can occur more than once, as in the message for a missing folder, which names
// both the file and its folder. The search restarts from the front after each replacement, so the
// loop ends only if the scratch path does not itself contain DIR. The text is taken by value,
// leaving the table row as it was.
std::string Expand(std::string text, const test::ScratchDir& dir) {
  for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir.path());
  return text;
}

TEST_F(FileOperationsTest, FailuresSayWhatKindTheyAreAndWhere) {
  auto load_binary = [](const std::string& name, const std::string& bytes) {
    // The name and bytes are captured by copy because the returned function runs later, from the
    // table, when the arguments of the helper are gone.
    return [name, bytes](const test::ScratchDir& dir, const Options& options) {
      test::WriteFile(dir.File(name), bytes);
      Save save;
      return tamarak::LoadBinary(dir.File(name), save, options);
    };
  };
  auto load_document = [](const std::string& text) {
    return [text](const test::ScratchDir& dir, const Options& options) {
      test::WriteFile(dir.File("Save01.xml"), text);
      Save save;
      return tamarak::LoadDocument(dir.File("Save01.xml"), save, options);
    };
  };
  // In the case cut short, the header fills bytes 0 to 11, the chunk id is byte 12 and its size,
  // 6, is byte 13. The payload runs from byte 14 to byte 19, so the outer chunk fits. Inside it,
  // the 09 at byte 17 is a size that asks for nine bytes from byte 18, where two remain; hence the
  // reported offset of 18.
  const std::vector<FailureCase> cases = {
      {"missing save",
       [](const test::ScratchDir& dir, const Options& options) {
         Save save;
         return tamarak::LoadBinary(dir.File("Save09.lsd"), save, options);
       },
       Status::kMissing, "Couldn't find DIR/Save09.lsd save file.\n", -1, 0},
      {"missing document",
       [](const test::ScratchDir& dir, const Options& options) {
         Save save;
         return tamarak::LoadDocument(dir.File("Save09.xml"), save, options);
       },
       Status::kMissing, "Couldn't find DIR/Save09.xml save file.\n", -1, 0},
      {"a folder in place of the save",
       [](const test::ScratchDir& dir, const Options& options) {
         // The path exists but is a directory, which must be told apart from a path that does not
         // exist: kNotRegularFile, not kMissing.
         std::filesystem::create_directory(dir.File("Save02.lsd"));
         Save save;
         return tamarak::LoadBinary(dir.File("Save02.lsd"), save, options);
       },
       Status::kNotRegularFile, "Couldn't read DIR/Save02.lsd: it is a directory, not a file.\n", -1, 0},
      {"text, not a save", load_binary("Save03.lsd", "placeholder\r\n"), Status::kWrongKind,
       "DIR/Save03.lsd is not a valid game save.\n", -1, 0},
      {"data cut short", load_binary("Save04.lsd", test::FromHex(kHeader) + test::FromHex("67 06 01 01 01 09 41 42")),
       Status::kDamaged, "DIR/Save04.lsd is damaged at byte 18 (chunk runs past the end of the file).\n", 18, 0},
      {"bare ampersand", load_document(Document("  <title>\n   <SaveTitle><hero_name>A & B</hero_name>")),
       Status::kNotWellFormed, "DIR/Save01.xml is not well-formed XML (line 5).\n", -1, 5},
      {"no save inside", load_document("<LSD>\n</LSD>\n"), Status::kNoRecord, "DIR/Save01.xml holds no Save element.\n",
       -1, 0},
      {"a typo", load_document(Document("  <unknown_71>1</unknown_71>\n")), Status::kProblems,
       "DIR/Save01.xml has 1 problem.\n", -1, 0},
      {"saving into a missing folder",
       [](const test::ScratchDir& dir, const Options& options) {
         // The folder is deliberately not created. The message has to name the absent folder as
         // well as the output, and the loop below checks that the failed write did not create it.
         return tamarak::SaveBinary(dir.File("missing/Save01.lsd"), Save{}, options);
       },
       Status::kCannotWrite, "Couldn't write DIR/missing/Save01.lsd: the folder DIR/missing does not exist.\n", -1, 0},
      {"a document into a missing folder",
       [](const test::ScratchDir& dir, const Options& options) {
         return tamarak::SaveDocument(dir.File("missing/Save01.xml"), Save{}, options);
       },
       Status::kCannotWrite, "Couldn't write DIR/missing/Save01.xml: the folder DIR/missing does not exist.\n", -1, 0},
  };
  for (const FailureCase& c : cases) {
    SCOPED_TRACE(c.what);
    // A new folder and sink per row keep files written by one case, such as Save01.xml, from
    // changing the outcome of the next.
    test::ScratchDir dir(false);
    test::RecordingSink sink;
    Options options = options_;
    options.diagnostics = &sink;
    Result result = c.run(dir, options);
    EXPECT_FALSE(result.ok());
    // Comparing names instead of enum values makes a failure print readable words, and the
    // std::string on one side makes the comparison go by text.
    EXPECT_EQ(tamarak::StatusName(result.status), std::string(tamarak::StatusName(c.status)));
    EXPECT_EQ(result.message, Expand(c.message, dir));
    EXPECT_EQ(result.offset, c.offset);
    EXPECT_EQ(result.line, c.line);
    EXPECT_FALSE(std::filesystem::exists(dir.File("missing")));
  }
}

TEST_F(FileOperationsTest, UnreadableFileIsReportedWithTheSystemsReason) {
  // A user such as root can read a file whatever its mode, so the chmod below would not make the
  // load fail and the test would prove nothing.
  if (test::PermissionsAreBypassed()) GTEST_SKIP() << "this user reads files without read permission";
  test::WriteFile(File("Save01.lsd"), test::FromHex(kHeader));
  ASSERT_EQ(chmod(File("Save01.lsd").c_str(), 0), 0);
  Save save;
  Result result = tamarak::LoadBinary(File("Save01.lsd"), save, options_);
  EXPECT_EQ(result.status, Status::kUnreadable);
  EXPECT_EQ(result.message, "Couldn't read " + File("Save01.lsd") + ": permission denied.\n");
}

#ifndef _WIN32
// Options::guard_writes reaches the writes of both forms: a link out of
// the output's folder and a FIFO are refused as writes that cannot be
// done, naming the output. Without it a link is followed wherever it
// leads, as a library caller may want.
TEST_F(FileOperationsTest, GuardedWritesStayInTheOutputsFolder) {
  std::filesystem::create_directory(File("game"));
  test::WriteFile(File("theirs"), "theirs");
  // Both links lead to the same file, one folder above the output's folder, so a single check of
  // its contents covers the binary write and the document write.
  for (const char* name : {"game/Save01.lsd", "game/Save01.xml"}) std::filesystem::create_symlink(File("theirs"), File(name));
  // Opening a FIFO for writing normally blocks until a reader appears, and there is none here. The
  // refusal therefore has to come before such an open, or the test would hang.
  ASSERT_EQ(mkfifo(File("game/Save02.xml").c_str(), 0644), 0);
  const std::string link = ": it is a link to " + File("theirs") + ", outside the folder " + File("game") +
                           ", so it was not followed; delete the link to write a file in its place.\n";
  const Save save;
  options_.guard_writes = true;
  Result binary = tamarak::SaveBinary(File("game/Save01.lsd"), save, options_);
  EXPECT_EQ(binary.status, Status::kCannotWrite);
  EXPECT_EQ(binary.message, "Couldn't write " + File("game/Save01.lsd") + link);
  Result document = tamarak::SaveDocument(File("game/Save01.xml"), save, options_);
  EXPECT_EQ(document.status, Status::kCannotWrite);
  EXPECT_EQ(document.message, "Couldn't write " + File("game/Save01.xml") + link);
  Result fifo = tamarak::SaveDocument(File("game/Save02.xml"), save, options_);
  EXPECT_EQ(fifo.status, Status::kCannotWrite);
  EXPECT_EQ(fifo.message, "Couldn't write " + File("game/Save02.xml") + ": it is a FIFO (a named pipe), not a file.\n");
  // All three refusals have happened by now, so this shows that neither link was written through.
  EXPECT_EQ(test::ReadFile(File("theirs")), "theirs");

  options_.guard_writes = false;
  EXPECT_TRUE(tamarak::SaveBinary(File("game/Save01.lsd"), save, options_));
  // The path must still be a link after the unguarded write while the contents of its target have
  // changed: the write went through the link and did not replace it with a regular file.
  EXPECT_TRUE(std::filesystem::is_symlink(File("game/Save01.lsd")));
  EXPECT_NE(test::ReadFile(File("theirs")), "theirs");
}
#endif

// A code page that cannot be converted would put raw bytes into the
// document or UTF-8 into the save: refused, and no file is touched.
TEST_F(FileOperationsTest, UnsupportedCodePageIsRefusedBeforeAnythingIsWritten) {
  // These three bytes are not a save either. The load below still reports the code page and not
  // kWrongKind, so the code page is judged ahead of the contents; the last check shows that the
  // refused save left the file as it was.
  test::WriteFile(File("Save01.lsd"), "old");
  options_.encoding = "20932";
  Save save;
  Result load = tamarak::LoadBinary(File("Save01.lsd"), save, options_);
  EXPECT_EQ(load.status, Status::kUnsupportedCodePage);
  EXPECT_EQ(load.message, "The code page 20932 cannot be converted here.\n");
  EXPECT_EQ(tamarak::SaveBinary(File("Save01.lsd"), save, options_).status, Status::kUnsupportedCodePage);
  std::string bytes;
  EXPECT_EQ(tamarak::WriteBinary(save, bytes, options_).status, Status::kUnsupportedCodePage);
  EXPECT_EQ(test::ReadFile(File("Save01.lsd")), "old");
}

// Each mistake a user can make in a document is one problem, reported with
// its line; the record is read as far as it can be, and the result says
// how many there were, so that a program can refuse to write it.
TEST_F(FileOperationsTest, DocumentProblemsAreCountedAndReportedWithTheirLine) {
  // read_the_rest checks the record after the faulty spot, to show that a problem does not end the
  // reading.
  struct Case {
    const char* what;
    std::string document;
    std::vector<std::string> diagnostics;
    std::function<bool(const Save&)> read_the_rest;
  };
  auto inventory = [](const std::string& fields) {
    return Document("  <inventory>\n   <SaveInventory>\n" + fields + "   </SaveInventory>\n  </inventory>\n"
                    "  <unknown_70>3</unknown_70>\n");
  };
  auto rest_read = [](const Save& save) { return save.unknown_70 == 3; };
  // The byte given as 300 must end up as 255, not as 44, which is what wrapping at 256 would give.
  // A wrongly named root or Save in a different case is reported but its contents are still read,
  // while the foreign element contributes nothing and leaves a default save.
  const std::vector<Case> cases = {
      {"a typo in a tag", inventory("    <gld>965</gld>\n"), {"(memory):6: Unrecognized field 'gld'"}, rest_read},
      {"text for a number", inventory("    <gold>lots</gold>\n"),
       {"(memory):6: Unreadable value 'lots' in field 'gold'"}, rest_read},
      {"a number too large for its field", inventory("    <gold>99999999999</gold>\n"),
       {"(memory):6: Unreadable value '99999999999' in field 'gold'"}, rest_read},
      {"trailing text after a number", inventory("    <gold>12abc</gold>\n"),
       {"(memory):6: Unreadable value '12abc' in field 'gold'"}, rest_read},
      {"a byte out of range",
       Document("  <system>\n   <SaveSystem>\n    <transition_out>300</transition_out>\n"
                "   </SaveSystem>\n  </system>\n"),
       {"(memory):6: Unreadable value '300' in field 'transition_out'"},
       [](const Save& save) { return save.system.transition_out == 255; }},
      {"an unreadable bool",
       Document("  <system>\n   <SaveSystem>\n    <face_right>yes</face_right>\n   </SaveSystem>\n  </system>\n"),
       {"(memory):6: Unreadable value 'yes' in field 'face_right'"},
       [](const Save& save) { return !save.system.face_right; }},
      {"Save in lower case", "<LSD>\n<save><unknown_70>3</unknown_70></save>\n</LSD>\n",
       {"(memory):2: Expecting Save but got save"}, rest_read},
      {"Save in capitals", "<LSD>\n<SAVE><unknown_70>3</unknown_70></SAVE>\n</LSD>\n",
       {"(memory):2: Expecting Save but got SAVE"}, rest_read},
      {"a foreign element", "<LSD>\n<foo/>\n</LSD>\n", {"(memory):2: Expecting Save but got foo"},
       [](const Save& save) { return save == Save{}; }},
      {"a root other than LSD", "<Root>\n<Save><unknown_70>3</unknown_70></Save>\n</Root>\n",
       {"(memory):1: Expecting LSD but got Root"}, rest_read},
      {"two problems", inventory("    <gld>1</gld>\n    <steps>x</steps>\n"),
       {"(memory):6: Unrecognized field 'gld'", "(memory):7: Unreadable value 'x' in field 'steps'"}, rest_read},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::RecordingSink sink;
    // The sink belongs to this pass of the loop, so the pointer has to be set again in each pass
    // before the read.
    options_.diagnostics = &sink;
    Save save;
    Result result = tamarak::ReadDocument(c.document, save, options_);
    EXPECT_EQ(result.status, Status::kProblems);
    // The count can equal the number of reported lines because the cases have one or two problems,
    // far below the limit at which reporting stops.
    EXPECT_EQ(result.problems, static_cast<int>(c.diagnostics.size()));
    EXPECT_EQ(sink.Lines(), c.diagnostics);
    EXPECT_TRUE(c.read_the_rest(save));
  }
}

TEST_F(FileOperationsTest, ProblemsPastTheLimitAreOnlyCounted) {
  std::string fields;
  for (int i = 0; i < 120; ++i) fields += "  <gld>1</gld>\n";
  Save save;
  Result result = tamarak::ReadDocument(Document(fields), save, options_);
  EXPECT_EQ(result.status, Status::kProblems);
  EXPECT_EQ(result.problems, 120);
  std::vector<std::string> lines = sink_.Lines();
  ASSERT_EQ(lines.size(), 101u);
  EXPECT_EQ(lines[99], "(memory):103: Unrecognized field 'gld'");
  EXPECT_EQ(lines[100], "(memory): 20 more problems were not shown");
}

TEST_F(FileOperationsTest, TraceAndStampOnlyWhenAsked) {
  const Save save = test::SampleSave();
  options_.trace = true;
  testing::internal::CaptureStdout();
  ASSERT_TRUE(tamarak::SaveBinary(File("Save01.lsd"), save, options_));
  // The trace puts a newline before each name and none after the last. The names appear in the
  // order in which the fields are written.
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\ntitle\nsystem\nscreen\npictures\nparty_location\nboat_location\nship_location\nairship_location\nactors"
            "\ninventory\ntargets\nmap_info\nunknown_70\nevents\ncommon_events");
  Save back;
  ASSERT_TRUE(tamarak::LoadBinary(File("Save01.lsd"), back, options_));
  EXPECT_EQ(back.title.timestamp, save.title.timestamp) << "no stamp unless asked for";

  options_.trace = false;
  options_.stamp = true;
  // Dividing by 86400 turns seconds into days, and adding 25569 moves the count to the starting
  // day the timestamp field uses. The clock is read on both sides of the save, so the stamp must
  // fall between the two readings.
  double before = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
  ASSERT_TRUE(tamarak::SaveBinary(File("Save02.lsd"), save, options_));
  double after = static_cast<double>(std::time(nullptr)) / 86400.0 + 25569.0;
  ASSERT_TRUE(tamarak::LoadBinary(File("Save02.lsd"), back, options_));
  // Rounding the lower bound down to a whole second leaves room for floating-point error and for a
  // stamp cut to whole seconds, either of which could land just under the first reading.
  EXPECT_GE(back.title.timestamp, std::floor(before * 86400.0) / 86400.0);
  EXPECT_LE(back.title.timestamp, after);
  EXPECT_EQ(save.title.timestamp, test::SampleSave().title.timestamp) << "the caller's record is not stamped";
  // Putting the original timestamp back lets the whole records be compared, which shows that
  // stamping altered no other field.
  back.title.timestamp = save.title.timestamp;
  EXPECT_TRUE(back == save);
}

TEST_F(FileOperationsTest, DocumentRecordsTheCodePageItWasMadeWith) {
  struct Case {
    const char* encoding;
    const char* root;
  };
  // An empty encoding is written as 1252, so the document states a definite code page even when
  // the caller gave none.
  const std::vector<Case> cases = {{"", "<LSD encoding=\"1252\">"},
                                   {"1252", "<LSD encoding=\"1252\">"},
                                   {"932", "<LSD encoding=\"932\">"},
                                   {"65001", "<LSD encoding=\"65001\">"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.encoding);
    options_.encoding = c.encoding;
    std::string text;
    ASSERT_TRUE(tamarak::WriteDocument(Save{}, text, options_));
    // The first newline ends the XML declaration, so the text after it starts with the root tag.
    EXPECT_EQ(text.substr(text.find('\n') + 1, std::strlen(c.root)), c.root);
    Save back;
    Result result = tamarak::ReadDocument(text, back, options_);
    EXPECT_TRUE(result);
    // Reading must report the code page recorded in the root, which for the empty encoding is 1252
    // and not the empty string that was passed in.
    EXPECT_EQ("<LSD encoding=\"" + result.encoding + "\">", c.root);
  }
  Save back;
  EXPECT_EQ(tamarak::ReadDocument(Document(""), back, options_).encoding, "") << "a document that records none";
}

TEST_F(FileOperationsTest, BinaryLoadSaysWhetherTextWentBeyondAscii) {
  Save save;
  save.title.hero_name = "Alex";
  std::string bytes;
  ASSERT_TRUE(tamarak::WriteBinary(save, bytes, options_));
  Save back;
  EXPECT_FALSE(tamarak::ReadBinary(bytes, back, options_).non_ascii_text);
  save.actors.resize(1);
  // The two UTF-8 bytes C3 A9 are one accented letter, which code page 1252 has, so the text
  // converts without loss and still lies beyond ASCII. The title remains plain, so the flag must
  // come from the actor's name.
  save.actors[0].name = "Caf\xC3\xA9";
  ASSERT_TRUE(tamarak::WriteBinary(save, bytes, options_));
  EXPECT_TRUE(tamarak::ReadBinary(bytes, back, options_).non_ascii_text);
}

TEST_F(FileOperationsTest, CharactersTheCodePageLacksAreCountedInOneWarning) {
  Save save;
  // A question mark that was in the text from the start must not be counted as a replacement, here
  // or in the second actor's title.
  save.title.hero_name = "Plain? yes";
  save.actors.resize(2);
  save.actors[0].id = 1;
  save.actors[0].name = "Ann \xF0\x9F\x98\x80";        // an emoji
  save.actors[1].id = 2;
  save.actors[1].title = "\xE5\xAD\x90\xE7\x8C\xAB?";  // two kanji and a real '?'
  std::string bytes;
  ASSERT_TRUE(tamarak::WriteBinary(save, bytes, options_));
  // One emoji and two kanji make three, counted by character and not by UTF-8 byte. The first is
  // in the name of the first actor, which is the field the warning gives.
  EXPECT_EQ(sink_.Lines(),
            std::vector<std::string>{
                "(memory): warning: 3 characters that code page 1252 lacks were written as '?' (the first in "
                "SaveActor.name)"});
  Save back;
  ASSERT_TRUE(tamarak::ReadBinary(bytes, back, options_));
  // Two of these stand for the kanji and the third was in the title already; after the write they
  // can no longer be told apart.
  EXPECT_EQ(back.actors[1].title, "???");

  // The first sink already holds the warning from the write above, so a new one is needed to show
  // that the UTF-8 write reports nothing.
  test::RecordingSink sink;
  options_.diagnostics = &sink;
  options_.encoding = "65001";
  ASSERT_TRUE(tamarak::SaveBinary(File("Save01.lsd"), save, options_));
  EXPECT_EQ(sink.Lines(), std::vector<std::string>{}) << "UTF-8 has every character";
}

TEST_F(FileOperationsTest, ChunkThatBreaksItsRuleIsKeptAndTheSaveStillLoads) {
  // Save's chunk 0x70 is an int32; two bytes that hold a one-byte number
  // and one more do not fit it. They are kept, without a warning, and
  // written back as they were.
  Save save;
  // Chunk 0x70 has size 2 and holds 05 05. Chunk 0x6F has size 4 and holds field 05 of size 1 with
  // value 7, then a closing 00. The second chunk proves that reading continues after the first one
  // fails to fit.
  const std::string file = test::FromHex(kHeader) + test::FromHex("70 02 05 05 6F 04 05 01 07 00");
  Result result = tamarak::ReadBinary(file, save, options_);
  EXPECT_TRUE(result) << result.message;
  EXPECT_EQ(save.map_info.chipset_id, 7);
  // The misfit bytes do not reach the field, which keeps its default; they are held apart for the
  // write.
  EXPECT_EQ(save.unknown_70, -1);
  EXPECT_EQ(sink_.Lines(), std::vector<std::string>{});
  std::string bytes;
  ASSERT_TRUE(tamarak::WriteBinary(save, bytes, options_));
  // Keeping the bytes includes their place: 0x70 comes back ahead of 0x6F, although a normal write
  // puts map_info before unknown_70.
  EXPECT_EQ(test::Hex(bytes), test::Hex(file));
}

TEST(FileKinds, KindIsToldByTheFirstBytes) {
  struct Case {
    const char* what;
    std::string head;
    bool known;
    tamarak::FileKind kind;
    bool is_document;
  };
  using tamarak::FileKind;
  // The size byte must match the name: 0x0B for the eleven letters of LcfDataBase, 0x0A for the
  // ten of LcfMapUnit. A root name counts when a delimiter or the end of the head follows it, so
  // "<LMT" is known and "<LSDX>" is not. The zero byte case passes its length, 6, because a plain
  // C string would stop at the zero and leave "<LSD", which is a known head.
  const std::vector<Case> cases = {
      {"save", test::FromHex(kHeader) + "\x64", true, FileKind::kSave, false},
      {"database", "\x0BLcfDataBase", true, FileKind::kDatabase, false},
      {"map", "\x0ALcfMapUnit\x01", true, FileKind::kMap, false},
      {"map tree", "\x0ALcfMapTree", true, FileKind::kMapTree, false},
      {"save document", "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<LSD encoding=\"932\">\n <Save>", true,
       FileKind::kSave, true},
      {"database document after a comment and a byte order mark", "\xEF\xBB\xBF<!-- edited -->\n<LDB>", true,
       FileKind::kDatabase, true},
      {"map document", "<LMU>", true, FileKind::kMap, true},
      {"map tree document", "  <LMT/>", true, FileKind::kMapTree, true},
      {"wrong length byte", "\x0ALcfSaveData", false, FileKind::kSave, false},
      {"another document", "<?xml version=\"1.0\"?><notes/>", false, FileKind::kSave, false},
      {"a root that only starts like one", "<LSDX>", false, FileKind::kSave, false},
      {"a head that ends with the root's name", "<LMT", true, FileKind::kMapTree, true},
      {"a head that ends within the root's name", "<LM", false, FileKind::kSave, false},
      {"a root's name followed by a zero byte", std::string("<LSD\0>", 6), false, FileKind::kSave, false},
      {"empty", "", false, FileKind::kSave, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FileKind kind = FileKind::kSave;
    bool is_document = false;
    EXPECT_EQ(tamarak::DetectKind(c.head, kind, is_document), c.known);
    // For an unknown head the kind and form in the table are mere fillers, so they are not
    // compared.
    if (!c.known) continue;
    EXPECT_EQ(kind, c.kind);
    EXPECT_EQ(is_document, c.is_document);
  }
  EXPECT_STREQ(tamarak::FileKindName(FileKind::kMapTree), "map tree");
  EXPECT_STREQ(tamarak::FileKindExtension(FileKind::kDatabase), ".ldb");
}

TEST(StderrDiagnostics, PrintsOneLineWithWhereItIs) {
  struct Case {
    bool name_files;
    tamarak::Diagnostic diagnostic;
    const char* line;
  };
  using Severity = tamarak::Diagnostic::Severity;
  // A line or column of 0 means there is none and is left out of the output. Warnings get a
  // "Warning: " prefix and problems do not, and the file name comes first when the sink was built
  // to name files.
  const std::vector<Case> cases = {
      {false, {Severity::kProblem, "Save01.xml", 12, 0, "Unrecognized field 'gld'"},
       "line 12: Unrecognized field 'gld'\n"},
      {false, {Severity::kProblem, "Save01.xml", 3, 9, "not well-formed"}, "line 3, column 9: not well-formed\n"},
      {false, {Severity::kWarning, "Save01.lsd", 0, 0, "skipped chunk"}, "Warning: skipped chunk\n"},
      {true, {Severity::kProblem, "Map0001.xml", 2, 0, "x"}, "Map0001.xml: line 2: x\n"},
      {true, {Severity::kWarning, "RPG_RT.ldb", 0, 0, "y"}, "RPG_RT.ldb: Warning: y\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    tamarak::StderrDiagnostics sink(c.name_files);
    testing::internal::CaptureStderr();
    sink.Report(c.diagnostic);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.line);
  }
}

}  // namespace
