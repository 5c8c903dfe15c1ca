// Stored layouts: stored forms that are not the codec's own come back as
// they were, through the binary form and the document; an edit gives the
// codec's own form; the document's additions, and what a bad one does.
#include <iterator>
#include <memory>

#include "tamarak/files.h"
#include "tamarak/rpg_save.h"
#include "tables/table_records.h"
#include "xml/xml_records.h"
#include "test_support.h"

namespace tamarak {
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::EntryRecord;
using tamarak::HolderRecord;
using tamarak::KindsRecord;
using tamarak::ScriptRecord;
using tamarak::TroopPageCondition;
using test::FromHex;
using test::Hex;

// Reads `hex` into a fresh record.
template <class S>
S Read(const std::string& hex, const std::string& encoding = "") {
  S record;
  test::ReadRecordBytes(FromHex(hex), record, encoding);
  return record;
}

// The record written after a trip through its document.
template <class S>
std::string ThroughTheDocument(const S& record, const std::string& encoding = "") {
  S back;
  testing::internal::CaptureStderr();
  EXPECT_TRUE(test::ReadRecordXml(test::RecordXml(record), back));
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  return Hex(test::WriteRecordBytes(back, encoding));
}

struct StoredForm {
  const char* name;
  // Reads the stored bytes, checks that they come back through both forms,
  // edits the record and gives the bytes then written.
  std::function<std::string()> check_and_edit;
  std::string edited_hex;
};

template <class S>
StoredForm Stored(const char* name, std::string hex, std::function<void(S&)> edit, std::string edited_hex,
                  std::string encoding = "") {
  return {name,
          [hex, edit, encoding] {
            S record = Read<S>(hex, encoding);
            EXPECT_EQ(Hex(test::WriteRecordBytes(record, encoding)), Hex(FromHex(hex))) << "binary to binary";
            EXPECT_EQ(test::RecordSizeOf(record, encoding), static_cast<int32_t>(FromHex(hex).size()));
            EXPECT_EQ(ThroughTheDocument(record, encoding), Hex(FromHex(hex))) << "through the document";
            edit(record);
            return Hex(test::WriteRecordBytes(record, encoding));
          },
          std::move(edited_hex)};
}

TEST(StoredLayout, StoredFormsComeBackUntilTheValueIsEdited) {
  const std::vector<StoredForm> cases = {
      Stored<KindsRecord>("a BER number with a leading zero group", "01 02 80 05 00",
                          [](KindsRecord& r) { r.number = 6; }, "01 01 06 00"),
      Stored<KindsRecord>("a bool byte other than 0 and 1", "02 01 02 00", [](KindsRecord& r) { r.flag = false; },
                          "02 01 00 00"),
      Stored<KindsRecord>("text after a 0 byte", "05 04 61 00 62 63 00", [](KindsRecord& r) { r.text = "b"; },
                          "05 01 62 00"),
      Stored<KindsRecord>("an odd byte at the end of an array", "06 03 01 00 FF 00",
                          [](KindsRecord& r) { r.shorts = {2}; }, "06 02 02 00 00"),
      Stored<KindsRecord>("a bool array byte other than 0 and 1", "09 02 01 02 00",
                          [](KindsRecord& r) { r.bits = {true, false}; }, "09 02 01 00 00"),
      Stored<KindsRecord>("a NaN with a payload", "04 08 01 00 00 00 00 00 F8 7F 00",
                          [](KindsRecord& r) { r.real = 0.5; }, "04 08 00 00 00 00 00 00 E0 3F 00"),
      Stored<KindsRecord>("a number chunk of length zero", "01 00 00", [](KindsRecord& r) { r.number = 5; },
                          "01 01 05 00"),
      Stored<KindsRecord>("a number chunk that breaks its length rule", "01 06 01 02 03 04 05 06 00",
                          [](KindsRecord& r) { r.number = 3; }, "01 01 03 00"),
      Stored<KindsRecord>("a field stored at its default", "10 01 01 00", [](KindsRecord& r) { r.level = 2; },
                          "10 01 02 00"),
      Stored<KindsRecord>("chunks out of order", "05 01 61 01 01 05 00", [](KindsRecord& r) { r.number = 6; },
                          "05 01 61 01 01 06 00"),
      Stored<KindsRecord>("a chunk the table does not declare", "01 01 05 63 02 AA BB 00",
                          [](KindsRecord& r) { r.number = 6; }, "01 01 06 63 02 AA BB 00"),
      Stored<KindsRecord>("a field stored twice", "01 01 05 01 01 06 00", [](KindsRecord& r) { r.number = 7; },
                          "01 01 05 01 01 07 00"),
      Stored<KindsRecord>("a field the file lacks, set after reading", "05 01 61 10 01 01 00",
                          [](KindsRecord& r) { r.number = 4; }, "01 01 04 05 01 61 10 01 01 00"),
      Stored<KindsRecord>("bytes code page 932 does not define", "05 02 85 40 00",
                          [](KindsRecord& r) { r.text = "x"; }, "05 01 78 00", "932"),
      Stored<KindsRecord>("bytes that are no UTF-8, read as UTF-8", "05 02 C3 28 00",
                          [](KindsRecord& r) { r.text = "x"; }, "05 01 78 00", "65001"),
      Stored<KindsRecord>("an array counted but stored without its size", "0B 01 01 00",
                          [](KindsRecord& r) { r.switches = {true, true}; }, "0B 02 01 01 00"),
      Stored<TroopPageCondition>("a flag set in two bytes", "01 02 01 00 00",
                                 [](TroopPageCondition& r) { r.flags.switch_b = true; }, "01 01 03 00"),
      Stored<ScriptRecord>("an event command list ended by other bytes than zeros",
                           "01 01 0C 02 0C 81 16 00 01 41 02 00 01 00 01 02 03 00",
                           [](ScriptRecord& r) { r.commands[0].indent = 1; },
                           "01 01 0C 02 0C 81 16 01 01 41 02 00 01 00 00 00 00 00"),
  };
  for (const StoredForm& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.check_and_edit(), c.edited_hex) << "after the edit";
  }
}

// Size chunks are computed, so a record whose size chunks are misplaced or
// stored twice is irregular: it is written in the regular form, which must
// read back to a record that writes those same bytes again, also through
// its document.
TEST(StoredLayout, IrregularSizeChunksGiveARegularFormThatComesBack) {
  struct Case {
    const char* name;
    std::string hex, regular_hex;
  };
  const std::vector<Case> cases = {
      {"a size chunk stored twice, its array absent", "0A 01 00 0A 01 00 00", "00"},
      {"a size chunk stored twice before its array", "0A 01 01 0A 01 01 0B 01 01 00", "0A 01 01 0B 01 01 00"},
      {"a size chunk and its array both stored twice", "0A 01 01 0B 01 01 0A 01 01 0B 01 00 00",
       "0B 01 01 0A 01 01 0B 01 00 00"},
      {"a size chunk behind its array", "0B 01 01 0A 01 01 00", "0A 01 01 0B 01 01 00"},
      {"a size chunk with a wrong count", "0A 01 02 0B 01 01 00", "0A 01 01 0B 01 01 00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KindsRecord record;
    tamarak::LcfInputStream in(tamarak::LcfInputStream::FromMemory{}, FromHex(c.hex), "");
    tamarak::StructInfo<KindsRecord>::ReadRecord(record, in);
    EXPECT_TRUE(in.Irregular());
    const std::string written = Hex(test::WriteRecordBytes(record));
    EXPECT_EQ(written, Hex(FromHex(c.regular_hex)));
    KindsRecord again = Read<KindsRecord>(written);
    EXPECT_TRUE(again == record);
    EXPECT_EQ(Hex(test::WriteRecordBytes(again)), written) << "written again";
    EXPECT_EQ(ThroughTheDocument(again), written) << "through the document";
  }
}

TEST(StoredLayout, RecordsStoredInTheCanonicalFormHaveNoLayout) {
  KindsRecord read = Read<KindsRecord>("01 01 05 05 02 61 62 0A 01 02 0B 02 01 00 00");
  EXPECT_FALSE(read.layout);
  EXPECT_EQ(test::RecordXml(read).find("stored"), std::string::npos);
  KindsRecord made;
  EXPECT_FALSE(made.layout);
  EXPECT_TRUE(Read<KindsRecord>("10 01 01 00").layout);
}

TEST(StoredLayout, LayoutTakesNoPartInEquality) {
  KindsRecord stored = Read<KindsRecord>("10 01 01 01 01 05 00");
  KindsRecord made;
  made.number = 5;
  EXPECT_TRUE(stored.layout);
  EXPECT_TRUE(stored == made);
  // A copy keeps the layout, and is written like its original.
  KindsRecord copy = stored;
  EXPECT_EQ(Hex(test::WriteRecordBytes(copy)), "10 01 01 01 01 05 00");
  copy.layout.reset();
  EXPECT_EQ(Hex(test::WriteRecordBytes(copy)), "01 01 05 00");
}

// The additions of the document, as the README shows them.
TEST(StoredLayout, DocumentFormOfTheAdditions) {
  KindsRecord record = Read<KindsRecord>("10 01 01 05 01 61 01 02 80 05 63 02 AA BB 00");
  const std::string xml = test::RecordXml(record);
  EXPECT_NE(xml.find("<KindsRecord stored_defaults=\"level\" chunk_order=\"level text number 0x63\">\n"
                     " <number stored_bytes=\"80 05\">5</number>\n"
                     " <flag>F</flag>\n"),
            std::string::npos)
      << xml;
  EXPECT_NE(xml.find(" <level>1</level>\n <chunk id=\"0x63\">AA BB</chunk>\n <high>0</high>\n</KindsRecord>\n"),
            std::string::npos)
      << xml;
}

// The start tag of a record whose layout is in order with no stored bytes:
// each list of names in row order, and the layout it reads back as.
TEST(StoredLayout, StartTagOfAnOrderedLayout) {
  struct Case {
    const char* bytes;
    const char* tag;
  };
  const std::vector<Case> cases = {
      {"01 01 00 10 01 01 00", "<KindsRecord stored_defaults=\"number level\">"},
      {"0B 01 01 10 01 02 00", "<KindsRecord without_size=\"switches\">"},
      {"05 00 0B 01 01 10 01 01 00", "<KindsRecord stored_defaults=\"text level\" without_size=\"switches\">"},
      {"0A 01 00 0B 00 81 03 01 00 00", "<KindsRecord stored_defaults=\"switches high\">"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    KindsRecord record = Read<KindsRecord>(c.bytes);
    const std::string xml = test::RecordXml(record);
    EXPECT_NE(xml.find(std::string("\n") + c.tag + "\n"), std::string::npos) << xml;
    KindsRecord back;
    ASSERT_TRUE(test::ReadRecordXml(xml, back));
    EXPECT_EQ(Hex(test::WriteRecordBytes(back)), Hex(FromHex(c.bytes)));
  }
  // The id comes first, in a list element.
  HolderRecord holder = Read<HolderRecord>("02 05 01 12 01 01 00 00");
  EXPECT_NE(test::RecordXml(holder).find("<EntryRecord id=\"0018\" stored_defaults=\"number\">\n"), std::string::npos);
}

// The fields of a record whose layout is in order, with stored bytes and
// kept chunks: each chunk where its id places it, and the file again
// from the document.
TEST(StoredLayout, FieldsOfALayoutInOrderWithStoredBytes) {
  struct Case {
    const char* bytes;
    const char* fragment;
  };
  const std::vector<Case> cases = {
      {"01 02 80 05 63 02 AA BB 81 03 01 00 00",
       "<KindsRecord stored_defaults=\"high\">\n <number stored_bytes=\"80 05\">5</number>\n"},
      {"01 02 80 05 63 02 AA BB 81 03 01 00 00", " <level>1</level>\n <chunk id=\"0x63\">AA BB</chunk>\n <high>0</high>\n"},
      {"01 01 05 81 10 01 07 00", " <high>0</high>\n <chunk id=\"0x90\">07</chunk>\n</KindsRecord>\n"},
      {"01 01 05 63 00 00", " <level>1</level>\n <chunk id=\"0x63\"></chunk>\n <high>0</high>\n"},
      {"01 01 05 11 01 01 12 01 02 00",
       " <level>1</level>\n <chunk id=\"0x11\">01</chunk>\n <chunk id=\"0x12\">02</chunk>\n <high>0</high>\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    KindsRecord record = Read<KindsRecord>(c.bytes);
    const std::string xml = test::RecordXml(record);
    EXPECT_NE(xml.find(c.fragment), std::string::npos) << xml;
    EXPECT_EQ(ThroughTheDocument(record), Hex(FromHex(c.bytes)));
  }
}

// An edited document, read back: additions a person left alone keep their
// effect, values set to the default are left out, and copies of list
// elements are written like their originals.
TEST(StoredLayout, EditsInTheDocumentBehaveAsAPersonExpects) {
  KindsRecord record = Read<KindsRecord>("01 01 05 10 01 01 00");
  std::string xml = test::RecordXml(record);
  ASSERT_NE(xml.find("<KindsRecord stored_defaults=\"level\">"), std::string::npos) << xml;
  // number set to its default: left out; level stays stored.
  std::string edited = xml;
  edited.replace(edited.find("<number>5</number>"), 18, "<number>0</number>");
  KindsRecord back;
  ASSERT_TRUE(test::ReadRecordXml(edited, back));
  EXPECT_EQ(Hex(test::WriteRecordBytes(back)), "10 01 01 00");
  // A field deleted from the document takes its default, and so is left out.
  edited = xml;
  edited.erase(edited.find(" <number>5</number>\n"), 20);
  KindsRecord deleted;
  ASSERT_TRUE(test::ReadRecordXml(edited, deleted));
  EXPECT_EQ(Hex(test::WriteRecordBytes(deleted)), "10 01 01 00");

  // A list element stored with a field at its default, then copied.
  HolderRecord holder = Read<HolderRecord>("02 05 01 07 01 01 00 00");
  xml = test::RecordXml(holder);
  ASSERT_NE(xml.find("<EntryRecord id=\"0007\" stored_defaults=\"number\">"), std::string::npos) << xml;
  const size_t start = xml.rfind('\n', xml.find("<EntryRecord")) + 1;
  const size_t end = xml.find("</EntryRecord>\n", start) + 15;
  xml.insert(end, xml.substr(start, end - start));
  HolderRecord copied;
  ASSERT_TRUE(test::ReadRecordXml(xml, copied));
  ASSERT_EQ(copied.entries.size(), 2u);
  EXPECT_EQ(Hex(test::WriteRecordBytes(copied)), "02 0B 02 07 01 01 00 00 07 01 01 00 00 00");
}

TEST(StoredLayout, DocumentWithoutAdditionsPacksAsBefore) {
  KindsRecord record = Read<KindsRecord>("10 01 01 05 01 61 01 02 80 05 63 02 AA BB 00");
  const std::string plain =
      "<KindsRecord>\n <number>5</number>\n <text>a</text>\n <level>1</level>\n <high>0</high>\n</KindsRecord>\n";
  KindsRecord back;
  ASSERT_TRUE(test::ReadRecordXml(plain, back));
  EXPECT_FALSE(back.layout);
  EXPECT_EQ(Hex(test::WriteRecordBytes(back)), "01 01 05 05 01 61 00");
}

// A reader of today's vocabulary skips a kept chunk's element with its
// usual line and still reads every field; so does this one for an element
// that is no field.
TEST(StoredLayout, UnknownElementsAreStillReportedAsBefore) {
  KindsRecord back;
  testing::internal::CaptureStderr();
  ASSERT_TRUE(test::ReadRecordXml("<KindsRecord><nosuch>1</nosuch><number>3</number></KindsRecord>", back));
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Unrecognized field 'nosuch'"), std::string::npos);
  EXPECT_EQ(back.number, 3);
}

TEST(StoredLayout, BadAdditionsAreProblemsAndLeaveTheRecordCanonical) {
  KindsRecord record = Read<KindsRecord>("10 01 01 05 01 61 01 02 80 05 63 02 AA BB 00");
  const std::string xml = test::RecordXml(record);
  struct Case {
    const char* name;
    std::string from, to;
    const char* named;  // what the problem names besides the record
  };
  const std::vector<Case> cases = {
      {"stored bytes that are no hex", "stored_bytes=\"80 05\"", "stored_bytes=\"8G 05\"", "number"},
      {"an odd number of hex digits", "stored_bytes=\"80 05\"", "stored_bytes=\"80 0\"", "number"},
      {"a chunk id that is no number", "id=\"0x63\"", "id=\"x63\"", "chunk id"},
      {"a huge chunk id", "id=\"0x63\"", "id=\"0x1FFFFFFFF\"", "chunk id"},
      {"chunk id 0", "id=\"0x63\"", "id=\"0\"", "chunk id"},
      {"chunk bytes that are no hex", ">AA BB<", ">AA B<", "chunk"},
      {"a field name the record does not have", "stored_defaults=\"level\"", "stored_defaults=\"levels\"", "levels"},
      {"such a name among white space", "stored_defaults=\"level\"", "stored_defaults=\" \tlevels \n \"",
       "'levels'"},
      {"an order naming a field the record does not have", "chunk_order=\"level text", "chunk_order=\"lvl text",
       "lvl"},
      {"an order without the kept chunk", "number 0x63\"", "number\"", "0x63"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string edited = xml;
    ASSERT_NE(edited.find(c.from), std::string::npos);
    edited.replace(edited.find(c.from), c.from.size(), c.to);
    KindsRecord back;
    testing::internal::CaptureStderr();
    EXPECT_TRUE(test::ReadRecordXml(edited, back));
    std::string problems = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(problems.begin(), problems.end(), '\n'), 1) << problems;
    EXPECT_NE(problems.find("KindsRecord"), std::string::npos) << problems;
    EXPECT_NE(problems.find(c.named), std::string::npos) << problems;
    // The values are read all the same; the record is written canonically.
    EXPECT_TRUE(back == record);
    EXPECT_FALSE(back.layout);
    EXPECT_EQ(Hex(test::WriteRecordBytes(back)), "01 01 05 05 01 61 00");
  }
}

}  // namespace

// A caller that changes a layout by hand may make one that no file could
// hold: every write of the record fails, and the file it would have
// replaced stays as it was.
TEST(StoredLayout, AHandMadeLayoutNoFileCouldHoldFailsEveryWrite) {
  using tamarak::RecordLayout;
  using tamarak::StoredChunk;
  struct Layout {
    const char* name;
    std::function<void(tamarak::Save&, RecordLayout&)> make;  // into the layout the save is given
  };
  const std::vector<Layout> layouts = {
      {"stored bytes beyond the layout's",
       [](tamarak::Save&, RecordLayout& layout) {
         layout.AddBytes(0xC8, StoredChunk::kKept, "\x01\x02");
         layout.chunks.back().length = 3;
       }},
      {"a row the table does not have", [](tamarak::Save&, RecordLayout& layout) { layout.AddField(0x7000, 500); }},
      {"a row with another row's chunk id",
       [](tamarak::Save&, RecordLayout& layout) { layout.AddField(0x64, 1); }},
      {"a row twice",
       [](tamarak::Save&, RecordLayout& layout) {
         layout.AddField(0x64, 0);
         layout.AddField(0x64, 0);
       }},
      {"chunk id 0", [](tamarak::Save&, RecordLayout& layout) { layout.AddBytes(0, StoredChunk::kKept, ""); }},
      // Wrong in two ways: every form must say the same of it.
      {"a kept chunk said to hold no bytes, then a row the table does not have",
       [](tamarak::Save&, RecordLayout& layout) {
         layout.chunks.push_back({0x05, StoredChunk::kKept, false, 0, 9});
         layout.AddField(0x7000, 500);
       }},
      {"in a record inside the root",
       [](tamarak::Save& save, RecordLayout&) {
         auto inner = std::make_unique<RecordLayout>();
         inner->AddField(0x0B, 0);
         save.system.layout.reset(std::move(inner));
       }},
      // A list element is sized before it is written, and its layout is
      // checked once in a write: the check must not be lost either way.
      {"in an element of a list",
       [](tamarak::Save& save, RecordLayout&) {
         auto inner = std::make_unique<RecordLayout>();
         inner->AddField(0x7000, 500);
         save.pictures.back().layout.reset(std::move(inner));
       }},
  };
  test::ScratchDir dir(false);
  const std::string old_bytes = "the old file";
  struct Write {
    const char* name;
    std::function<tamarak::Result(const tamarak::Save&)> write;
    std::string path;  // the file that must stay as it was, if any
  };
  const std::vector<Write> writes = {
      {"binary to memory", [](const tamarak::Save& save) { std::string bytes; return tamarak::WriteBinary(save, bytes); },
       ""},
      {"document to memory",
       [](const tamarak::Save& save) { std::string text; return tamarak::WriteDocument(save, text); }, ""},
      {"binary file", [&](const tamarak::Save& save) { return tamarak::SaveBinary(dir.File("Save01.lsd"), save); },
       dir.File("Save01.lsd")},
      {"document file", [&](const tamarak::Save& save) { return tamarak::SaveDocument(dir.File("Save01.xml"), save); },
       dir.File("Save01.xml")},
  };
  for (const Layout& layout : layouts) {
    tamarak::Save save = test::SampleSave();
    auto made = std::make_unique<RecordLayout>();
    layout.make(save, *made);
    save.layout.reset(std::move(made));
    std::string first_reason;  // what the first write said was wrong
    for (const Write& write : writes) {
      SCOPED_TRACE(std::string(layout.name) + ", " + write.name);
      if (!write.path.empty()) test::WriteFile(write.path, old_bytes);
      tamarak::Result result = write.write(save);
      EXPECT_EQ(result.status, tamarak::Status::kCannotWrite);
      const size_t reason = result.message.find("the layout of a ");
      ASSERT_NE(reason, std::string::npos) << result.message;
      if (first_reason.empty()) first_reason = result.message.substr(reason);
      EXPECT_EQ(result.message.substr(reason), first_reason);
      if (!write.path.empty()) {
        EXPECT_EQ(test::ReadFile(write.path), old_bytes);
      }
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), std::filesystem::directory_iterator()), 2);
}
