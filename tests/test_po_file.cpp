// The PO unit against gettext's tools: what they write reads as they mean
// it, and what the unit writes they accept and leave as it is.
#include <gtest/gtest.h>

#include "gettext_tools.h"
#include "test_support.h"
#include "translation/po_file.h"

namespace {

using tamarak::PoEntry;
using tamarak::PoFile;

// The catalogue header is the entry with an empty msgid, whose msgstr holds one field per line.
// The tests below build on its exact shape: it is eight lines long, which the expected line
// numbers 17 and 10 count in, and "UTF-8" stands in it once, so the charset test can find and
// replace it there.
const char kHeader[] =
    "msgid \"\"\n"
    "msgstr \"\"\n"
    "\"Project-Id-Version: test\\n\"\n"
    "\"Language: fr\\n\"\n"
    "\"MIME-Version: 1.0\\n\"\n"
    "\"Content-Type: text/plain; charset=UTF-8\\n\"\n"
    "\"Content-Transfer-Encoding: 8bit\\n\"\n"
    "\"Plural-Forms: nplurals=2; plural=(n > 1);\\n\"\n";

// Reports a failed read but still returns the file, since a gtest ASSERT cannot be used in a
// function that returns a value. A caller therefore has to check the number of entries before it
// indexes them.
PoFile Read(const std::string& text) {
  PoFile file;
  tamarak::Result result = tamarak::ReadPo(text, file, "test.po");
  EXPECT_TRUE(result.ok()) << result.message;
  return file;
}

// Returns the first entry with that msgctxt, obsolete ones included, or nullptr. The pointer leads
// into `file.entries`, so it holds only while that file lives and its entries are not added to or
// removed.
const PoEntry* Find(const PoFile& file, const std::string& context) {
  // An entry without a msgctxt is passed over even when `context` is "", because PO keeps "no
  // context" and "empty context" apart.
  for (const PoEntry& entry : file.entries)
    if (entry.has_context && entry.context == context) return &entry;
  return nullptr;
}

// Builds a singular entry with one string; an empty `translation` means untranslated. It sets no
// line number, which is why the round trip below does not compare `line`.
PoEntry Entry(const std::string& context, const std::string& id, const std::string& translation) {
  PoEntry entry;
  entry.has_context = true;
  entry.context = context;
  entry.id = id;
  entry.strings = {translation};
  return entry;
}

// Entries with every kind of text a game holds: line breaks, control
// sequences with backslashes, quotes, tabs, trailing spaces, non-ASCII.
PoFile Sample() {
  PoFile file;
  // No context and no id are set, which is what makes this entry the header.
  PoEntry header;
  header.strings = {
      "Project-Id-Version: test\nLanguage: fr\nMIME-Version: 1.0\nContent-Type: text/plain; charset=UTF-8\n"
      "Content-Transfer-Encoding: 8bit\n"};
  file.entries.push_back(header);
  // The order of the entries matters: the merge test changes index 2 and drops the last one. The
  // calls on back() below each add to the entry pushed just before them.
  file.entries.push_back(Entry("map 1/2", "\\c[5]JEFE:\\c[0]\n¡Jaja, gracias!\nline three  ", "\\c[5]CHEF :\\c[0]\nHa !\nligne  "));
  file.entries.back().extracted_comments = {"face: Faces #3", "message box: 3 lines (the box shows 4)"};
  file.entries.back().references = {"Map0001.lmu:EV0002"};
  file.entries.push_back(Entry("item 2 name", "Say \"hi\"\tnow", ""));
  file.entries.push_back(Entry("term yes", "Sí", "Oui"));
  file.entries.back().flags = {"fuzzy"};
  // With 204 characters this id is far wider than a line msgcat writes by default, so it brings
  // its wrapping into play.
  file.entries.push_back(Entry("long", std::string(200, 'x') + " end", ""));
  return file;
}

// Checks the writer in three steps: the unit reads its own text back, msgfmt accepts it, and
// msgcat passes it on with the same content. The first step comes before gettext is asked for, as
// it needs no tool.
TEST(PoFile, ReadsWhatItWritesAndMsgcatKeepsItAsItIs) {
  const PoFile sample = Sample();
  const std::string text = tamarak::WritePo(sample);
  PoFile back = Read(text);
  ASSERT_EQ(back.entries.size(), sample.entries.size());
  for (size_t i = 0; i < sample.entries.size(); ++i) {
    EXPECT_EQ(back.entries[i].context, sample.entries[i].context);
    EXPECT_EQ(back.entries[i].id, sample.entries[i].id);
    EXPECT_EQ(back.entries[i].strings, sample.entries[i].strings);
    EXPECT_EQ(back.entries[i].flags, sample.entries[i].flags);
    EXPECT_EQ(back.entries[i].extracted_comments, sample.entries[i].extracted_comments);
    EXPECT_EQ(back.entries[i].references, sample.entries[i].references);
  }
  TAMARAK_REQUIRE_GETTEXT("msgcat");
  test::ScratchDir dir(false);
  test::WriteFile(dir.File("in.po"), text);
  test::ProgramRun check = test::RunGettext("msgfmt", "--check -o /dev/null in.po", dir.path());
  EXPECT_EQ(check.status, 0) << check.err;
  // msgcat rewraps long lines; read back, its file holds the same entries.
  test::ProgramRun cat = test::RunGettext("msgcat", "-o out.po in.po", dir.path());
  ASSERT_EQ(cat.status, 0) << cat.err;
  PoFile catted = Read(test::ReadFile(dir.File("out.po")));
  ASSERT_EQ(catted.entries.size(), sample.entries.size());
  // Entries are paired by index, which works because msgcat keeps their order unless told to sort.
  for (size_t i = 0; i < sample.entries.size(); ++i) {
    EXPECT_EQ(catted.entries[i].id, sample.entries[i].id) << i;
    EXPECT_EQ(catted.entries[i].strings, sample.entries[i].strings) << i;
  }
  // With lines left unwrapped, msgcat writes what the unit wrote.
  cat = test::RunGettext("msgcat", "--no-wrap -o nowrap.po in.po", dir.path());
  ASSERT_EQ(cat.status, 0) << cat.err;
  // A byte for byte comparison: any difference in quoting, escapes, comment order or blank lines
  // between the two writers fails here.
  EXPECT_EQ(test::ReadFile(dir.File("nowrap.po")), text);
}

TEST(PoFile, ReadsTheFormsGettextWrites) {
  // The msgid of the second entry tries the escapes: octal \101 is "A" and hexadecimal \x42 is
  // "B", so its last line ends in a tab and "AB". Its empty first string and the two after it are
  // joined into one text.
  const std::string text = std::string(kHeader) +
                           "\n"
                           "# a translator's note\n"
                           "#. extracted\n"
                           "#: Map0001.lmu:EV0001 Map0002.lmu:EV0003\n"
                           "#, fuzzy, c-format\n"
                           "#| msgctxt \"old ctx\"\n"
                           "#| msgid \"old \"\n"
                           "#| \"text\"\n"
                           "msgctxt \"ctx\"\n"
                           "msgid \"\"\n"
                           "\"first\\n\"\n"
                           "\"second \\\"q\\\" \\\\ \\t\\101\\x42\"\n"
                           "msgstr \"premier\"\n"
                           "\n"
                           "msgid \"one\"\n"
                           "msgid_plural \"many\"\n"
                           "msgstr[0] \"un\"\n"
                           "msgstr[1] \"beaucoup\"\n"
                           "\n"
                           "#~| msgid \"older\"\n"
                           "#~ msgctxt \"gone\"\n"
                           "#~ msgid \"old\"\n"
                           "#~ \" entry\"\n"
                           "#~ msgstr \"vieille\"\n";
  PoFile file = Read(text);
  // The header, the entry with context "ctx", the plural one and the obsolete one.
  ASSERT_EQ(file.entries.size(), 4u);
  // The field is written "Language" in the text, so this also shows that its name is matched
  // without regard to case.
  EXPECT_EQ(file.HeaderField("language"), "fr");
  const PoEntry& first = file.entries[1];
  EXPECT_EQ(first.translator_comments, std::vector<std::string>{"a translator's note"});
  // One string for each "#:" line: the two places on it are not split.
  EXPECT_EQ(first.references, std::vector<std::string>{"Map0001.lmu:EV0001 Map0002.lmu:EV0003"});
  EXPECT_TRUE(first.fuzzy());
  EXPECT_TRUE(first.HasFlag("c-format"));
  EXPECT_EQ(first.previous_context, "old ctx");
  EXPECT_EQ(first.previous_id, "old text");
  EXPECT_EQ(first.context, "ctx");
  EXPECT_EQ(first.id, "first\nsecond \"q\" \\ \tAB");
  // The line of the msgctxt keyword, not of the comments above it: eight header lines, a blank one
  // and seven comment lines come before it.
  EXPECT_EQ(first.line, 17);
  const PoEntry& plural = file.entries[2];
  EXPECT_TRUE(plural.has_plural);
  EXPECT_EQ(plural.id_plural, "many");
  EXPECT_EQ(plural.strings, (std::vector<std::string>{"un", "beaucoup"}));
  const PoEntry* gone = Find(file, "gone");
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(gone->obsolete);
  EXPECT_EQ(gone->id, "old entry");
  EXPECT_EQ(gone->translation(), "vieille");
  // Taken from the "#~|" line, the form a previous msgid has in an obsolete entry.
  EXPECT_EQ(gone->previous_id, "older");

  // What the unit writes of it, gettext reads as the same catalogue.
  TAMARAK_REQUIRE_GETTEXT("msgcat");
  test::ScratchDir dir(false);
  test::WriteFile(dir.File("a.po"), text);
  test::WriteFile(dir.File("b.po"), tamarak::WritePo(file));
  // Both files go through msgcat, so that differences of layout between the handwritten text and
  // the unit's output drop out and only the content is compared.
  test::ProgramRun a = test::RunGettext("msgcat", "--no-wrap -o a2.po a.po", dir.path());
  test::ProgramRun b = test::RunGettext("msgcat", "--no-wrap -o b2.po b.po", dir.path());
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(b.status, 0) << b.err;
  EXPECT_EQ(test::ReadFile(dir.File("a2.po")), test::ReadFile(dir.File("b2.po")));
}

// A template through msginit, a translation marked fuzzy by msgattrib and
// a merge by msgmerge that leaves a previous msgid and an obsolete entry.
TEST(PoFile, ReadsTheFilesOfMsginitMsgattribAndMsgmerge) {
  TAMARAK_REQUIRE_GETTEXT("msgmerge");
  test::ScratchDir dir(false);
  PoFile pot = Sample();
  // The Language field is left out here, so the "fr" expected below must come from msginit.
  pot.entries[0].strings[0] = "Content-Type: text/plain; charset=UTF-8\nContent-Transfer-Encoding: 8bit\n";
  // A template has no translations: strings are emptied and the fuzzy flag of "term yes" goes too,
  // or it would still be there after the merge.
  for (PoEntry& entry : pot.entries)
    if (!entry.IsHeader()) entry.strings = {""}, entry.flags.clear();
  test::WriteFile(dir.File("game.pot"), tamarak::WritePo(pot));
  test::ProgramRun init =
      test::RunGettext("msginit", "--no-translator --locale=fr_FR.UTF-8 -i game.pot -o fr.po", dir.path());
  ASSERT_EQ(init.status, 0) << init.err;
  PoFile fr = Read(test::ReadFile(dir.File("fr.po")));
  EXPECT_EQ(fr.HeaderField("Language"), "fr");
  EXPECT_EQ(fr.entries.size(), pot.entries.size());

  // Translate one entry, then change the game: one msgid altered, one gone.
  for (PoEntry& entry : fr.entries) {
    if (entry.context == "term yes") entry.strings = {"Oui"};
    if (entry.context == "item 2 name") entry.strings = {"Dis \"salut\""};
    if (entry.context == "long") entry.strings = {"long"};
  }
  // Written by the unit over msginit's file, so msgmerge works on the unit's own output.
  test::WriteFile(dir.File("fr.po"), tamarak::WritePo(fr));
  // Index 2 is "item 2 name". Its context stays and its text changes by one word, close enough for
  // msgmerge to carry the old translation over as fuzzy.
  pot.entries[2].id = "Say \"hello\"\tnow";
  // Drops "long". It was given a translation above because msgmerge keeps a vanished entry as
  // obsolete only if it is translated.
  pot.entries.pop_back();
  test::WriteFile(dir.File("game2.pot"), tamarak::WritePo(pot));
  // With --previous, msgmerge records the old msgid in "#|" lines, which `previous_id` is checked
  // against below.
  test::ProgramRun merge = test::RunGettext("msgmerge", "--previous -o merged.po fr.po game2.pot", dir.path());
  ASSERT_EQ(merge.status, 0) << merge.err;
  PoFile merged = Read(test::ReadFile(dir.File("merged.po")));
  const PoEntry* yes = Find(merged, "term yes");
  ASSERT_NE(yes, nullptr);
  EXPECT_EQ(yes->translation(), "Oui");
  EXPECT_FALSE(yes->fuzzy());
  const PoEntry* changed = Find(merged, "item 2 name");
  ASSERT_NE(changed, nullptr);
  EXPECT_TRUE(changed->fuzzy());
  EXPECT_EQ(changed->previous_id, "Say \"hi\"\tnow");
  EXPECT_EQ(changed->id, "Say \"hello\"\tnow");
  const PoEntry* gone = Find(merged, "long");
  ASSERT_NE(gone, nullptr);
  EXPECT_TRUE(gone->obsolete);
  EXPECT_EQ(gone->translation(), "long");

  // msgattrib marks every translated entry fuzzy: import would keep them all.
  test::ProgramRun attrib = test::RunGettext("msgattrib", "--set-fuzzy --translated -o fuzzy.po merged.po", dir.path());
  ASSERT_EQ(attrib.status, 0) << attrib.err;
  PoFile fuzzy = Read(test::ReadFile(dir.File("fuzzy.po")));
  const PoEntry* marked = Find(fuzzy, "term yes");
  ASSERT_NE(marked, nullptr);
  EXPECT_TRUE(marked->fuzzy());
  EXPECT_EQ(marked->translation(), "Oui");
}

TEST(PoFile, RefusesAnotherCharsetWithTheAdviceToConvert) {
  std::string text = kHeader;
  // The 5 is the length of "UTF-8".
  text.replace(text.find("UTF-8"), 5, "ISO-8859-1");
  PoFile file;
  tamarak::Result result = tamarak::ReadPo(text + "\nmsgid \"Si\"\nmsgstr \"Oui\"\n", file, "fr.po");
  EXPECT_EQ(result.status, tamarak::Status::kUnsupportedCodePage);
  EXPECT_NE(result.message.find("ISO-8859-1"), std::string::npos) << result.message;
  EXPECT_NE(result.message.find("msgconv --to-code=UTF-8"), std::string::npos) << result.message;

  // A file that says UTF-8 but holds other bytes is named with its line.
  result = tamarak::ReadPo(std::string(kHeader) + "\nmsgid \"S\xED\"\nmsgstr \"\"\n", file, "fr.po");
  EXPECT_EQ(result.status, tamarak::Status::kNotWellFormed);
  EXPECT_EQ(result.line, 10);
}

TEST(PoFile, NamesTheLineOfWhatIsNoPoSyntax) {
  struct Case {
    const char* text;
    int line;
    const char* says;
  } cases[] = {
      {"msgid \"a\"\nmsgstr \"b\"\nbogus \"c\"\n", 3, "no keyword"},
      {"msgid \"a\"\nmsgstr \"b\n", 2, "double quotes"},
      {"msgid \"a\"\nmsgid \"b\"\nmsgstr \"\"\n", 2, "no msgstr"},
      {"msgstr \"b\"\n", 1, "without a msgid"},
      {"msgid \"a\\q\"\nmsgstr \"\"\n", 1, "no escape"},
      {"msgid \"a\"\nmsgstr[0] \"\"\n", 2, "without msgid_plural"},
      {"msgid \"a\"\n\n\"b\"\nmsgstr \"\"\n", 3, "continues nothing"},
      {"msgid \"a\"\n", 1, "no msgstr"},
      {"msgid \"a\"\nmsgstr \"b\"\nmsgstr \"c\"\n", 3, "a second msgstr"},
  };
  for (const Case& c : cases) {
    PoFile file;
    tamarak::Result result = tamarak::ReadPo(c.text, file, "x.po");
    EXPECT_EQ(result.status, tamarak::Status::kNotWellFormed) << c.text;
    EXPECT_EQ(result.line, c.line) << c.text << result.message;
    // `says` is only a part of the message, so the rest of its wording may change without touching
    // the table.
    EXPECT_NE(result.message.find(c.says), std::string::npos) << c.text << result.message;
  }
}

}  // namespace
