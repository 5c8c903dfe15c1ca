// End-to-end check that a default save survives both forms.
#include "tamarak/lsd_file.h"
#include "test_support.h"

TEST(SaveSmoke, DefaultSaveRoundTripsThroughBothForms) {
  tamarak::Save save;
  save.title.hero_name = "Alex";
  std::string bytes = test::WriteRecordBytes(save);
  tamarak::Save back;
  test::ReadRecordBytes(bytes, back);
  EXPECT_EQ(back, save);

  tamarak::XmlOutput out(tamarak::XmlOutput::ToMemory{});
  tamarak::LsdFile::WriteDocument(save, out);
  tamarak::XmlInput in(tamarak::XmlInput::FromMemory{}, out.Text());
  bool well_formed = false;
  auto loaded = tamarak::LsdFile::ReadDocument(in, &well_formed);
  EXPECT_TRUE(well_formed);
  EXPECT_EQ(*loaded, save);
}
