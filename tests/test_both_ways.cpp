// Unpack and pack keep the same bounds and checks: a binary file either is
// refused when it is unpacked, or its document packs back to the same
// bytes. Each row is a binary file at one side of a bound.
#include <functional>

#include "tamarak/files.h"
#include "streams/input_limits.h"
#include "tables/table_records.h"
#include "streams/output_stream.h"
#include "xml/xml_writer.h"
#include "test_support.h"

namespace tamarak {
#define TAMARAK_TABLE "fixtures/test_records.def"
#include "tamarak/record_tables.h"
}  // namespace tamarak

namespace {

using tamarak::kMaxElementDepth;
using tamarak::kMaxTextBytes;
using tamarak::Save;
using test::FromHex;

std::string BinaryOf(const Save& save, const std::string& encoding = "") {
  tamarak::Options options;
  options.encoding = encoding;
  std::string bytes;
  EXPECT_TRUE(tamarak::WriteBinary(save, bytes, options));
  return bytes;
}

// Why unpacking `bytes` failed, or "" when its document was written, read
// back without a problem and packed to the same bytes.
std::string UnpackRefusal(const std::string& bytes, const std::string& encoding) {
  tamarak::Options options;
  options.encoding = encoding;
  Save save;
  tamarak::Result read = tamarak::ReadBinary(bytes, save, options);
  if (!read) return read.message;
  std::string document;
  tamarak::Result written = tamarak::WriteDocument(save, document, options);
  if (!written) return written.message;
  Save back;
  tamarak::Result packed = tamarak::ReadDocument(document, back, options);
  EXPECT_TRUE(packed) << packed.message;
  std::string again;
  EXPECT_TRUE(tamarak::WriteBinary(back, again, options));
  EXPECT_TRUE(again == bytes) << "the document packs to other bytes";
  return "";
}

Save WithName(std::string name) {
  Save save;
  save.title.hero_name = std::move(name);
  return save;
}

Save WithSwitches(size_t count) {
  Save save;
  save.system.switches.assign(count, true);
  return save;
}

// A chunk the tables do not declare, kept as its bytes: the document holds
// them as hex pairs ("AB CD"), three characters a byte but the last.
std::string WithKeptChunk(size_t bytes) {
  std::string file = BinaryOf(Save());
  tamarak::LcfOutputStream header(tamarak::LcfOutputStream::ToMemory{}, "");
  header.WriteInt(0x73);
  header.WriteInt(static_cast<int32_t>(bytes));
  return file + header.Bytes() + std::string(bytes, '\xAB');
}

Save WithPictureIds(std::vector<int32_t> ids) {
  Save save;
  for (int32_t id : ids) {
    tamarak::SavePicture picture;
    picture.id = id;
    save.pictures.push_back(picture);
  }
  return save;
}

// A chunk of id `id` that the tables do not declare, at the end of a save.
std::string WithKeptChunkId(int32_t id) {
  tamarak::LcfOutputStream chunk(tamarak::LcfOutputStream::ToMemory{}, "");
  chunk.WriteInt(id);
  chunk.WriteInt(1);
  chunk.Write(uint8_t{7});
  return BinaryOf(Save()) + chunk.Bytes();
}

struct Row {
  const char* name;
  std::function<std::string()> binary;
  const char* refusal;  // part of the message; null: it converts both ways
  const char* encoding = "";
};

TEST(BothWays, WhatUnpackWritesPacksAndWhatItCannotIsRefused) {
  // A control character is written as a private-use character of three
  // bytes, and so read back.
  const size_t controls = kMaxTextBytes / 3;
  const std::vector<Row> rows = {
      {"a name of the longest text", [] { return BinaryOf(WithName(std::string(kMaxTextBytes, 'a'))); }, nullptr},
      {"a name longer than that", [] { return BinaryOf(WithName(std::string(kMaxTextBytes + 1, 'a'))); },
       "the text of <hero_name> would be longer than 16 MiB"},
      {"control characters up to the longest text",
       [=] { return BinaryOf(WithName(std::string(controls, '\x01'))); }, nullptr},
      {"control characters beyond it", [=] { return BinaryOf(WithName(std::string(controls + 1, '\x01'))); },
       "longer than 16 MiB"},
      {"switches up to the longest text", [] { return BinaryOf(WithSwitches(kMaxTextBytes / 2)); }, nullptr},
      {"switches beyond it", [] { return BinaryOf(WithSwitches(kMaxTextBytes / 2 + 1)); },
       "the text of <switches> would be longer than 16 MiB"},
      {"a UTF-8 name with characters no document may hold",
       [] { return BinaryOf(WithName("a\xEF\xBF\xBF b\xEF\xBF\xBE"), "65001"); }, nullptr, "65001"},
      {"a name with white space and markup around it", [] { return BinaryOf(WithName(" \t<a> & \r\n ")); }, nullptr},
      {"a name of private-use characters that stand for control bytes",
       [] { return BinaryOf(WithName("\xEE\x80\x81\xEE\x80\xBF\x01"), "65001"); }, nullptr, "65001"},
      {"an empty kept chunk", [] { return WithKeptChunk(0); }, nullptr},
      {"list elements of the extreme ids", [] { return BinaryOf(WithPictureIds({INT32_MAX, INT32_MIN, -1, 0})); },
       nullptr},
      {"a kept chunk of the largest id", [] { return WithKeptChunkId(INT32_MAX); }, nullptr},
      {"a kept chunk of a negative id", [] { return WithKeptChunkId(-2); }, nullptr},
      {"a kept chunk of the id after the tables'", [] { return WithKeptChunkId(0x73); }, nullptr},
      {"a kept chunk up to the longest text", [] { return WithKeptChunk((kMaxTextBytes + 1) / 3); }, nullptr},
      {"a kept chunk beyond it", [] { return WithKeptChunk((kMaxTextBytes + 1) / 3 + 1); },
       "the text of <chunk> would be longer than 16 MiB"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const std::string refusal = UnpackRefusal(row.binary(), row.encoding);
    if (!row.refusal) {
      EXPECT_EQ(refusal, "");
    } else {
      EXPECT_NE(refusal.find(row.refusal), std::string::npos) << refusal;
    }
  }
}

// Code 0 in its one-byte form is the end of a list; in a longer form it
// reads as a command that no document could give back, so unpack refuses
// it as pack does.
TEST(BothWays, AnEventCommandOfCodeZeroIsRefusedEitherWay) {
  struct Form {
    const char* code;
    const char* chunk_length;
  };
  for (const Form& form : {Form{"80 00", "06"}, Form{"80 80 00", "07"}}) {
    SCOPED_TRACE(form.code);
    tamarak::ScriptRecord record;
    tamarak::LcfInputStream in(tamarak::LcfInputStream::FromMemory{},
                               FromHex(std::string("02 ") + form.chunk_length + " " + form.code + " 00 00 00 00 00"),
                               "");
    try {
      tamarak::StructInfo<tamarak::ScriptRecord>::ReadRecord(record, in);
      ADD_FAILURE() << "read";
    } catch (const tamarak::LcfError& error) {
      EXPECT_NE(std::string(error.what()).find("has code 0, which would end its list"), std::string::npos)
          << error.what();
      EXPECT_EQ(in.Tell(), 2) << "the command's first byte";
    }
  }
  tamarak::ScriptRecord zero;
  zero.commands = {tamarak::EventCommand{0, 0, "", {}}};
  tamarak::LcfOutputStream out(tamarak::LcfOutputStream::ToMemory{}, "");
  EXPECT_THROW(tamarak::StructInfo<tamarak::ScriptRecord>::WriteRecord(zero, out), tamarak::LcfError);
}

// Packing never writes a binary file larger than unpacking reads.
TEST(BothWays, APackLargerThanABinaryFileMayBeIsRefused) {
  tamarak::LcfOutputStream out(tamarak::LcfOutputStream::ToMemory{}, "");
  out.SetSizeLimit(6);
  out.WriteString("abcdef");
  EXPECT_EQ(out.Bytes(), "abcdef");
  try {
    out.WriteInt(1);
    ADD_FAILURE() << "written";
  } catch (const tamarak::LcfError& error) {
    EXPECT_STREQ(error.what(), "the file would be larger than 6 bytes, larger than any real file of its kind");
  }
}

// The writer keeps the reader's bounds on markup too: no start tag longer
// than reading takes (the longest one that it takes is shown with the
// bounds of input_limits.h), no deeper nesting.
TEST(BothWays, WrittenMarkupStaysWithinWhatReadingTakes) {
  const size_t tag_of_the_bound = kMaxTextBytes - std::string("<LSD a=\"\">").size();
  for (size_t value : {tag_of_the_bound, tag_of_the_bound + 1}) {
    tamarak::XmlOutput out(tamarak::XmlOutput::ToMemory{});
    std::string attributes;
    tamarak::XmlOutput::AppendAttribute(attributes, "a", std::string(value, 'x'));
    if (value == tag_of_the_bound) {
      EXPECT_NO_THROW(out.BeginElementWithAttributes("LSD", attributes));
    } else {
      EXPECT_THROW(out.BeginElementWithAttributes("LSD", attributes), tamarak::LcfError);
    }
  }
  tamarak::XmlOutput deep(tamarak::XmlOutput::ToMemory{});
  for (size_t depth = 0; depth < kMaxElementDepth; ++depth) deep.BeginElement("x");
  EXPECT_THROW(deep.BeginElement("x"), tamarak::LcfError);
}

}  // namespace
