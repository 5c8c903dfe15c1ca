// The writer's buffer: a document in memory and one in a file are the same
// bytes whatever the sizes of the pieces, across the buffer's end, with
// pieces larger than the buffer, and when the text is taken midway.
#include <string>

#include "test_support.h"
#include "xml/xml_writer.h"

using tamarak::XmlOutput;

namespace {

// Elements whose text grows from nothing to well past the 64 KiB a file
// writer collects before writing, among elements that nest 60 deep.
void WriteGrowingTexts(XmlOutput& out) {
  out.BeginElement("LDB");
  for (int depth = 0; depth < 60; ++depth) out.BeginElement("nested");
  for (size_t length : {size_t(0), size_t(1), size_t(7), size_t(4093), size_t(65536), size_t(200000)}) {
    out.WriteElement("text", std::string(length, 'x') + "&<>");
    out.WriteElement("number", int32_t(-2147483647 - 1));
  }
  for (int depth = 0; depth < 60; ++depth) out.EndElement("nested");
  out.EndElement("LDB");
}

TEST(XmlOutputBuffer, MemoryAndFileGiveTheSameBytes) {
  XmlOutput memory(XmlOutput::ToMemory{});
  WriteGrowingTexts(memory);
  const std::string text = memory.Text();
  EXPECT_GT(text.size(), size_t(270000));
  EXPECT_NE(text.find(std::string(60, ' ') + "<text>" + std::string(7, 'x') + "&amp;&lt;&gt;</text>\n"),
            std::string::npos);

  test::ScratchDir dir(false);
  const std::string path = dir.File("RPG_RT.ldb.xml");
  {
    XmlOutput file(path);
    ASSERT_TRUE(file.IsOk());
    WriteGrowingTexts(file);
    EXPECT_TRUE(file.Close());
  }
  EXPECT_EQ(test::ReadFile(path), text);
}

// A memory writer given a string's room writes over what it held: a
// longer or a shorter old text leaves nothing behind, and growing past
// the room keeps what was written.
TEST(XmlOutputBuffer, TheRoomOfAStringGivesTheSameDocument) {
  XmlOutput fresh(XmlOutput::ToMemory{});
  WriteGrowingTexts(fresh);
  const std::string expected = fresh.TakeText();
  EXPECT_TRUE(fresh.TakeText().empty());
  for (size_t old_size : {size_t(0), size_t(10), size_t(70000), expected.size(), 2 * expected.size()}) {
    SCOPED_TRACE(old_size);
    std::string room(old_size, '#');
    XmlOutput reused(XmlOutput::ToMemory{}, std::move(room));
    WriteGrowingTexts(reused);
    EXPECT_EQ(reused.TakeText(), expected);
  }
}

TEST(XmlOutputBuffer, TakingTheTextMidwayKeepsWriting) {
  XmlOutput whole(XmlOutput::ToMemory{});
  WriteGrowingTexts(whole);

  XmlOutput taken(XmlOutput::ToMemory{});
  taken.BeginElement("LDB");
  const std::string start = taken.Text();
  EXPECT_EQ(start, "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<LDB>");
  for (int depth = 0; depth < 60; ++depth) taken.BeginElement("nested");
  for (size_t length : {size_t(0), size_t(1), size_t(7), size_t(4093), size_t(65536), size_t(200000)}) {
    taken.WriteElement("text", std::string(length, 'x') + "&<>");
    EXPECT_EQ(whole.Text().compare(0, taken.Text().size(), taken.Text()), 0) << length;
    taken.WriteElement("number", int32_t(-2147483647 - 1));
  }
  for (int depth = 0; depth < 60; ++depth) taken.EndElement("nested");
  taken.EndElement("LDB");
  EXPECT_EQ(taken.Text(), whole.Text());
}

}  // namespace
