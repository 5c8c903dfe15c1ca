// The bounds of input_limits.h: input just inside each one reads, input
// just beyond it is refused with a last line that names the bound, before
// the memory is spent.
#include <string>
#include <vector>

#include "streams/input_limits.h"
#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

using tamarak::kMaxElementDepth;
using tamarak::kMaxListElements;
using tamarak::kMaxRecordBytes;
using tamarak::kMaxTextBytes;
using tamarak::LcfError;
using tamarak::Save;

namespace {

std::string Repeat(const std::string& piece, size_t count) {
  std::string out;
  out.reserve(piece.size() * count);
  for (size_t i = 0; i < count; ++i) out += piece;
  return out;
}

// A save document whose Save element holds `inside`.
std::string SaveDocument(const std::string& inside) { return "<LSD><Save>" + inside + "</Save></LSD>"; }

struct DocumentRead {
  bool sound = false;
  bool refused = false;
  std::string diagnostics;
  std::unique_ptr<Save> save;
};

DocumentRead ReadDocument(const std::string& document) {
  DocumentRead read;
  read.save = std::make_unique<Save>();
  testing::internal::CaptureStderr();
  tamarak::Result result = tamarak::ReadDocument(document, *read.save);
  read.diagnostics = testing::internal::GetCapturedStderr();
  read.refused = result.status == tamarak::Status::kTooLarge;
  read.sound = result.status != tamarak::Status::kTooLarge && result.status != tamarak::Status::kNotWellFormed &&
               result.status != tamarak::Status::kUnreadable;
  return read;
}

struct DocumentCase {
  const char* name;
  std::string document;
  bool refused;
  const char* diagnostic;  // part of the one line printed, when refused
};

std::string Pictures(size_t count) {
  return SaveDocument("<pictures>" + Repeat("<SavePicture id=\"1\"/>", count) + "</pictures>");
}

std::string HeroName(const std::string& attributes, size_t text_bytes, const std::string& after = "") {
  return SaveDocument("<title><SaveTitle><hero_name" + attributes + ">" + std::string(text_bytes, 'A') +
                      "</hero_name>" + after + "</SaveTitle></title>");
}

// LSD, Save, title and SaveTitle are open around the unknown elements.
std::string Nested(size_t depth) {
  size_t unknown = depth - 4;
  return SaveDocument("<title><SaveTitle>" + Repeat("<x>", unknown) + Repeat("</x>", unknown) +
                      "</SaveTitle></title>");
}

std::string EventCommands(size_t count) {
  return SaveDocument("<events><SaveEvents><events><SaveEventCommands id=\"1\"><commands>" +
                      Repeat("<EventCommand><code>10</code></EventCommand>", count) +
                      "</commands></SaveEventCommands></events></SaveEvents></events>");
}

std::string MoveCommands(size_t count) {
  return SaveDocument("<party_location><SavePartyLocation><move_route><MoveRoute><move_commands>" +
                      Repeat("<MoveCommand><command_id>1</command_id></MoveCommand>", count) +
                      "</move_commands></MoveRoute></move_route></SavePartyLocation></party_location>");
}

std::vector<DocumentCase> DocumentCases() {
  // A start tag is measured whole, so it is refused however little it runs
  // on past the bound.
  std::string long_attribute = " a=\"" + std::string(kMaxTextBytes + 8192, 'A') + "\"";
  std::string attribute = " a=\"" + std::string(1 << 20, 'A') + "\"";
  return {
      {"pictures at the limit", Pictures(kMaxListElements), false, ""},
      {"pictures beyond it", Pictures(kMaxListElements + 1), true, "more than 100000 SavePicture elements"},
      {"event commands beyond it", EventCommands(kMaxListElements + 1), true, "100000 EventCommand elements"},
      {"move commands beyond it", MoveCommands(kMaxListElements + 1), true, "100000 MoveCommand elements"},
      {"a text at the limit", HeroName("", kMaxTextBytes), false, ""},
      {"a text beyond it", HeroName("", kMaxTextBytes + 1), true, "longer than 16 MiB"},
      // The white space after an element, as a writer indents, is not its text.
      {"a text at the limit, then white space", HeroName("", kMaxTextBytes, "\n  \n "), false, ""},
      // No handler reads it, but it is held to the bound all the same.
      {"text after an element beyond the bound", HeroName("", 1, std::string(kMaxTextBytes + 1, ' ')), true,
       "longer than 16 MiB"},
      {"a long attribute", HeroName(attribute, 1), false, ""},
      {"an attribute beyond the bound", HeroName(long_attribute, 1), true,
       "a tag, comment or declaration longer than 16 MiB"},
      {"nesting at the limit", Nested(kMaxElementDepth), false, ""},
      {"nesting beyond it", Nested(kMaxElementDepth + 1), true, "nested more than 64 deep"},
  };
}

TEST(InputLimits, DocumentsBeyondABoundAreRefusedThere) {
  for (const DocumentCase& row : DocumentCases()) {
    SCOPED_TRACE(row.name);
    DocumentRead read = ReadDocument(row.document);
    EXPECT_EQ(read.refused, row.refused);
    EXPECT_EQ(read.sound, !row.refused);
    if (row.refused) {
      EXPECT_NE(read.diagnostics.find(row.diagnostic), std::string::npos) << read.diagnostics;
      // Once: nothing after the refusal is read or reported.
      size_t stopped = read.diagnostics.find("reading stopped");
      ASSERT_NE(stopped, std::string::npos) << read.diagnostics;
      EXPECT_EQ(read.diagnostics.find('\n', stopped) + 1, read.diagnostics.size()) << read.diagnostics;
    }
  }
}

TEST(InputLimits, ValuesInsideTheBoundsAreRead) {
  DocumentRead pictures = ReadDocument(Pictures(kMaxListElements));
  ASSERT_TRUE(pictures.sound);
  EXPECT_EQ(pictures.save->pictures.size(), kMaxListElements);
  DocumentRead text = ReadDocument(HeroName("", kMaxTextBytes));
  ASSERT_TRUE(text.sound);
  EXPECT_EQ(text.save->title.hero_name, std::string(kMaxTextBytes, 'A'));
}

// Unknown elements cost no record, so they are bounded only by nesting.
TEST(InputLimits, ManyUnknownElementsAreNoMemoryBound) {
  DocumentRead read = ReadDocument(SaveDocument("<title><SaveTitle>" + Repeat("<x/>", kMaxListElements + 1) +
                                                "</SaveTitle></title>"));
  EXPECT_TRUE(read.sound);
  EXPECT_FALSE(read.refused);
}

std::string BinaryOf(const Save& save) {
  std::string bytes;
  EXPECT_TRUE(tamarak::WriteBinary(save, bytes));
  return bytes;
}

// Why reading `bytes` failed; empty when it reads.
std::string BinaryRefusal(const std::string& bytes) {
  Save save;
  return tamarak::ReadBinary(bytes, save).message;
}

struct BinaryCase {
  const char* name;
  std::function<void(Save&, size_t)> fill;
  const char* element;
};

TEST(InputLimits, BinaryListsBeyondTheBoundAreDamage) {
  const BinaryCase cases[] = {
      {"pictures", [](Save& save, size_t n) { save.pictures.resize(n); }, "SavePicture"},
      {"event commands",
       [](Save& save, size_t n) {
         save.events.events.resize(1);
         save.events.events[0].commands.assign(n, tamarak::EventCommand{10, 0, "", {}});
       },
       "EventCommand"},
      {"move commands",
       [](Save& save, size_t n) {
         tamarak::MoveCommand step;
         step.command_id = 1;
         save.party_location.move_route.move_commands.assign(n, step);
       },
       "MoveCommand"},
  };
  for (const BinaryCase& row : cases) {
    SCOPED_TRACE(row.name);
    Save at_limit;
    row.fill(at_limit, kMaxListElements);
    EXPECT_EQ(BinaryRefusal(BinaryOf(at_limit)), "");
    Save beyond;
    row.fill(beyond, kMaxListElements + 1);
    std::string refusal = BinaryRefusal(BinaryOf(beyond));
    EXPECT_NE(refusal.find(std::string("more than 100000 ") + row.element + " elements"), std::string::npos)
        << refusal;
  }
}

TEST(InputLimits, RecordBudgetRefusesWhatWouldGoBeyondIt) {
  tamarak::RecordBudget budget;
  EXPECT_TRUE(budget.Take(kMaxRecordBytes / 2, 1));
  EXPECT_FALSE(budget.Take(kMaxRecordBytes / 2 + 1, 1));
  // A refused take takes nothing: the rest still fits exactly.
  EXPECT_TRUE(budget.Take(kMaxRecordBytes / 2, 1));
  EXPECT_FALSE(budget.Take(1, 1));
  // Counts whose product would overflow are refused, not wrapped.
  tamarak::RecordBudget fresh;
  EXPECT_FALSE(fresh.Take(SIZE_MAX / 2, 4));
  EXPECT_TRUE(fresh.Take(0, 1000));
}

TEST(InputLimits, ListsTogetherAreBoundedByTheRecordBudget) {
  tamarak::RecordBudget budget;
  const size_t size = 1000;
  size_t lists = 0;
  std::string refusal;
  // Lists of the most elements allowed, until their records together would
  // take too much memory.
  while (refusal.empty() && lists < 1000) {
    refusal = tamarak::TakeListElements(budget, 0, kMaxListElements, size, "Troop");
    ++lists;
  }
  EXPECT_EQ(lists, kMaxRecordBytes / (kMaxListElements * size) + 1);
  EXPECT_NE(refusal.find("more than 256 MiB"), std::string::npos) << refusal;
  EXPECT_NE(tamarak::TakeListElements(budget, kMaxListElements, 1, 0, "Troop").find("100000 Troop"),
            std::string::npos);
}

}  // namespace
