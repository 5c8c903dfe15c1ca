// The code page a library caller gives in Options: a name that is no code
// page fails every operation that converts or records text, instead of
// quietly meaning the default one; "0" and "" are the default everywhere.
#include <functional>
#include <string>
#include <vector>

#include "tamarak/files.h"
#include "tables/table_records.h"
#include "text/text_encoding.h"
#include "test_support.h"

namespace {

using tamarak::Options;
using tamarak::Result;
using tamarak::Save;
using tamarak::Status;

Options InCodePage(const std::string& name) {
  Options options;
  options.encoding = name;
  return options;
}

// One library call under test: `what` labels its failures in the trace, and `run` makes the call
// with the given options and hands back only its Result, so whatever it reads or writes is
// dropped.
struct Operation {
  const char* what;
  std::function<Result(const Options&)> run;
};

// Each operation that uses the code page, on a sample save; the files
// are written into `dir`.
std::vector<Operation> Operations(const test::ScratchDir& dir) {
  std::string binary;
  EXPECT_TRUE(tamarak::WriteBinary(test::SampleSave(), binary));
  // LoadBinary below needs this file to exist, so it is written here, before any operation runs.
  test::WriteFile(dir.File("Save01.lsd"), binary);
  return {
      {"ReadBinary",
       [binary](const Options& o) {
         // `binary` is captured by value because the lambda outlives this function; `dir` is
         // captured by reference in the file operations, so the caller's ScratchDir must outlive
         // the returned list.
         Save save;
         return tamarak::ReadBinary(binary, save, o);
       }},
      {"WriteBinary",
       [](const Options& o) {
         std::string bytes;
         return tamarak::WriteBinary(test::SampleSave(), bytes, o);
       }},
      {"WriteDocument",
       [](const Options& o) {
         std::string text;
         return tamarak::WriteDocument(test::SampleSave(), text, o);
       }},
      {"LoadBinary",
       [&dir](const Options& o) {
         Save save;
         return tamarak::LoadBinary(dir.File("Save01.lsd"), save, o);
       }},
      {"SaveBinary",
       [&dir](const Options& o) { return tamarak::SaveBinary(dir.File("Out.lsd"), test::SampleSave(), o); }},
      {"SaveDocument",
       [&dir](const Options& o) { return tamarak::SaveDocument(dir.File("Out.xml"), test::SampleSave(), o); }},
  };
}

TEST(CodePageOptions, ANameThatIsNoCodePageFailsEveryOperation) {
  test::ScratchDir dir(false);
  for (const Operation& operation : Operations(dir)) {
    SCOPED_TRACE(operation.what);
    // A number at the start is not enough: "932x" and "0x3A4" both begin with digits and must
    // still be refused.
    for (const char* name : {"shift_jis", "abc", "0x3A4", "932x", "-1"}) {
      SCOPED_TRACE(name);
      Result result = operation.run(InCodePage(name));
      EXPECT_EQ(result.status, Status::kUnsupportedCodePage);
      // rfind with position 0 tests for a prefix, so the message must open with the quoted name
      // while its remaining words stay free.
      EXPECT_EQ(result.message.rfind(std::string("\"") + name + "\" is no code page", 0), 0u) << result.message;
    }
    // 12345 is a well-formed number, so it gets past the check on names and fails with a message
    // of its own, compared here in full.
    Result unsupported = operation.run(InCodePage("12345"));
    EXPECT_EQ(unsupported.message, "The code page 12345 cannot be converted here.\n");
  }
  // Checked after the loop, once both save operations have failed with every name: a refused code
  // page must not leave even an empty file.
  EXPECT_FALSE(std::filesystem::exists(dir.File("Out.lsd")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("Out.xml")));
}

TEST(CodePageOptions, ZeroIsTheDefaultCodePageEverywhere) {
  test::ScratchDir dir(false);
  for (const Operation& operation : Operations(dir)) {
    SCOPED_TRACE(operation.what);
    Result result = operation.run(InCodePage("0"));
    EXPECT_TRUE(result) << result.message;
  }
  const std::string number = std::to_string(tamarak::TextEncoding::DefaultCodePage());
  // "00" shows that the value counts, not the spelling.
  for (const char* name : {"0", "", "00"}) {
    SCOPED_TRACE(std::string("'") + name + "'");
    std::string text;
    ASSERT_TRUE(tamarak::WriteDocument(test::SampleSave(), text, InCodePage(name)));
    Save read;
    // No options are passed, so the code page reported comes from the document itself.
    Result loaded = tamarak::ReadDocument(text, read);
    ASSERT_TRUE(loaded) << loaded.message;
    EXPECT_EQ(loaded.encoding, number) << "the document records the number used";
  }
}

}  // namespace
