// End-to-end check that a default save survives both forms.
#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

TEST(SaveSmoke, DefaultSaveRoundTripsThroughBothForms) {
  tamarak::Save save;
  save.title.hero_name = "Alex";
  std::string bytes = test::WriteRecordBytes(save);
  tamarak::Save back;
  test::ReadRecordBytes(bytes, back);
  EXPECT_EQ(back, save);

  // Starts again from the original record, not the one read back, so a failed binary trip does not
  // affect this half.
  std::string text;
  // Fatal on failure, since the read below needs this text.
  ASSERT_TRUE(tamarak::WriteDocument(save, text));
  tamarak::Save loaded;
  EXPECT_TRUE(tamarak::ReadDocument(text, loaded));
  EXPECT_EQ(loaded, save);
}
