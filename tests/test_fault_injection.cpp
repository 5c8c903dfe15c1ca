// Damaged and hostile input: every load ends in a save or a clear failure,
// never in a crash, a hang or an allocation the input cannot justify.
#include <atomic>
#include <cstdlib>
#include <new>
#include <random>

#include "fuzz_checks.h"
#include "tamarak/files.h"
#include "tamarak/lsd_file.h"
#include "tables/table_records.h"
#include "test_support.h"

// The replacement allocator below pairs malloc with free on purpose.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

// The largest single allocation since the last reset, to show that sizes
// read from a file are checked before memory is taken for them. Atomic:
// other tests allocate from several threads at once.
namespace {
std::atomic<size_t> largest_allocation{0};
}

void* operator new(size_t size) {
  size_t seen = largest_allocation.load(std::memory_order_relaxed);
  while (size > seen && !largest_allocation.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
  }
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
// The standard library's temporary buffers (std::stable_sort) take memory
// with the nothrow form; it must come from the same malloc as the rest.
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  try {
    return operator new(size);
  } catch (const std::bad_alloc&) {
    return nullptr;
  }
}
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using namespace tamarak;

std::string Header() { return test::FromHex("0B") + "LcfSaveData"; }

// Loads bytes as a save; "" when they load, else the failure's message.
std::string LoadResult(const std::string& bytes) {
  test::RecordingSink warnings;
  Options options;
  options.diagnostics = &warnings;
  Save save;
  return ReadBinary(bytes, save, options).message;
}

struct HugeCase {
  const char* name;
  std::string body;  // after the header
};

// Lengths, counts and sizes of 2^31 and more in tiny files.
TEST(FaultInjection, HugeLengthsAndCountsFailFastWithoutHugeAllocations) {
  const std::string huge = "87 FF FF FF 7F";     // 2^31 - 1
  const std::string negative = "88 80 80 80 00";  // 2^31, negative as int32
  std::vector<HugeCase> cases = {
      {"chunk length 2^31-1", test::FromHex("64 " + huge + " 00")},
      {"chunk length 2^31", test::FromHex("64 " + negative + " 00")},
      {"string length 2^31-1", test::FromHex("64 08 0B " + huge + " 41 42 00")},
      {"list count 2^31-1", test::FromHex("67 06 " + huge + " 00")},
      {"list count 2^31", test::FromHex("67 06 " + negative + " 00")},
      {"switches 2^31-1 bytes", test::FromHex("65 08 20 " + huge + " 01 00")},
      {"event text length 2^31-1",
       test::FromHex("71 14 01 11 01 01 02 0C 81 16 00 " + huge + " 00 00 00 00 00 00")},
      {"event parameter count 2^31-1",
       test::FromHex("71 15 01 12 01 01 02 0D 81 16 00 00 " + huge + " 00 00 00 00 00 00")},
      {"move text length 2^31-1", test::FromHex("68 0B 29 09 0C 07 22 " + huge + " 01 00 00")},
  };
  for (const HugeCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = Header() + c.body;
    largest_allocation = 0;
    EXPECT_NE(LoadResult(bytes), "");
    EXPECT_LT(largest_allocation, size_t(1) << 20);
  }
}

// A valid save with one byte changed at a time, many times over: each
// either loads, and then writes and reads back the same, or is rejected.
TEST(FaultInjection, RandomByteFlipsNeverCrash) {
  std::string original = test::ReadFile(TAMARAK_EXAMPLES_DIR "/Save01.lsd");
  ASSERT_GT(original.size(), 12u);
  std::mt19937 random(20261222);
  int loaded = 0, rejected = 0;
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = original;
    int flips = 1 + round % 4;
    for (int f = 0; f < flips; ++f) {
      size_t at = 12 + random() % (bytes.size() - 12);
      bytes[at] = static_cast<char>(random() & 0xFF);
    }
    std::string result = LoadResult(bytes);
    (result.empty() ? loaded : rejected)++;
    testing::internal::CaptureStderr();
    std::string problem = fuzz::CheckRoundTrip(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    testing::internal::GetCapturedStderr();
    ASSERT_EQ(problem, "") << "round " << round << ": " << test::Hex(bytes);
  }
  // Both outcomes occur, so the flips reach the checks that matter.
  EXPECT_GT(loaded, 0);
  EXPECT_GT(rejected, 0);
}

// Reads the document; `messages` gets what went to the sink, one per line.
Result LoadDocumentText(const std::string& text, Save& save, std::string& messages) {
  test::RecordingSink sink;
  Options options;
  options.diagnostics = &sink;
  Result result = ReadDocument(text, save, options);
  for (const std::string& line : sink.Lines()) messages += line + "\n";
  return result;
}

// Nesting far beyond any real document is refused (each open element costs
// memory that its three bytes do not pay for), cleanly and at once.
TEST(FaultInjection, DeeplyNestedDocumentIsRefusedWithoutCrashing) {
  const int depth = 200000;
  std::string text = "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<LSD><Save><title><SaveTitle>";
  for (int i = 0; i < depth; ++i) text += "<x>";
  for (int i = 0; i < depth; ++i) text += "</x>";
  text += "<hero_level>7</hero_level></SaveTitle></title></Save></LSD>\n";
  Save save;
  std::string messages;
  Result result = LoadDocumentText(text, save, messages);
  EXPECT_FALSE(result.ok());
  EXPECT_NE(messages.find("nested more than 64 deep"), std::string::npos) << messages.substr(0, 300);
  EXPECT_LT(messages.size(), 10000u);
}

TEST(FaultInjection, VeryLongTextIsKeptWhole) {
  std::string name(8 << 20, 'a');
  std::string text = "<?xml version=\"1.1\" encoding=\"UTF-8\"?>\n<LSD><Save><title><SaveTitle><hero_name>" + name +
                     "</hero_name></SaveTitle></title></Save></LSD>\n";
  Save save;
  std::string messages;
  EXPECT_TRUE(LoadDocumentText(text, save, messages));
  EXPECT_EQ(save.title.hero_name.size(), name.size());
}

// The document is read as UTF-8 whatever it declares, so a declaration of
// an encoding the parser does not know does not stop it.
TEST(FaultInjection, UnknownEncodingDeclarationIsReadAsUtf8) {
  std::string text =
      "<?xml version=\"1.1\" encoding=\"x-no-such-encoding\"?>\n<LSD><Save><title><SaveTitle>"
      "<hero_name>Caf\xC3\xA9</hero_name></SaveTitle></title></Save></LSD>\n";
  Save save;
  std::string messages;
  EXPECT_TRUE(LoadDocumentText(text, save, messages)) << messages;
  EXPECT_EQ(save.title.hero_name, "Caf\xC3\xA9");
}

}  // namespace

namespace {

// A list whose file ends before its count would otherwise get default
// elements made up for the missing ones.
TEST(FaultInjection, ListCutShortByTheEndOfTheFileIsDamage) {
  EXPECT_EQ(LoadResult(Header() + test::FromHex("6C 03 02 01 00")),
            "(memory) is damaged at byte 17 (list ends before its count).\n");
}

// The message names the byte where the data runs out, not the file's end.
TEST(FaultInjection, DamageIsReportedWhereTheDataRunsOut) {
  test::ScratchDir dir;
  // A picture name of 9 bytes of which 2 are there, from byte 18 on.
  test::WriteFile("Save01.lsd", Header() + test::FromHex("67 06 01 01 01 09 41 42"));
  Save save;
  Result result = LoadBinary("Save01.lsd", save);
  EXPECT_EQ(result.offset, 18);
  EXPECT_EQ(result.message, "Save01.lsd is damaged at byte 18 (chunk runs past the end of the file).\n");
}

// A chunk length of six bytes once wrapped around to 0, so that a damaged
// save loaded as one full of defaults; a length over 32 bits, too.
TEST(FaultInjection, OverlongCompressedIntegersAreDamageWhereTheyStart) {
  test::ScratchDir dir;
  struct Case {
    const char* hex;
    const char* what;
  };
  const Case cases[] = {
      {"64 81 80 80 80 80 00", "a compressed integer of more than five bytes"},
      {"64 90 80 80 80 00", "a compressed integer larger than 32 bits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hex);
    test::WriteFile("Save01.lsd", Header() + test::FromHex(c.hex));
    Save save;
    Result result = LoadBinary("Save01.lsd", save);
    EXPECT_EQ(result.status, Status::kDamaged);
    // The length follows the header's 12 bytes and the chunk's id.
    EXPECT_EQ(result.message, std::string("Save01.lsd is damaged at byte 13 (") + c.what + ").\n");
  }
}

// A code page that cannot be converted would fill the document with bytes
// no XML reader takes; both binary operations of the programs refuse it,
// naming where it came from, and touch nothing.
TEST(FaultInjection, UnsupportedCodePageIsRefused) {
  test::ScratchDir dir;
  test::WriteFile("RPG_RT.ini", "[Tamarak]\nEncoding=20932\n");
  const std::string original = test::ReadFile(TAMARAK_EXAMPLES_DIR "/Save01.lsd");
  test::WriteFile("Save01.lsd", original);
  EXPECT_FALSE(LsdFile::LoadBinary("Save01.lsd"));
  EXPECT_EQ(ErrorMessage, "RPG_RT.ini names the code page 20932, which cannot be converted here.\n");
  Save save;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(LsdFile::SaveBinary("Save01.lsd", save));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(test::ReadFile("Save01.lsd"), original);
}

}  // namespace
