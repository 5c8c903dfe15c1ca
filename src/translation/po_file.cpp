/*
 * Reads PO catalogues into entries and writes them back as text. ReadPo lets PoParser build the
 * entries line by line, then checks the charset the header names, the UTF-8 of the raw text, and
 * last the strings with their escapes read, stopping at the first thing wrong. The parser holds
 * one unfinished entry and a target that says which string a quoted line extends; the entry joins
 * the catalogue when the next one starts or the text ends. WritePo goes the other way, and QuotePo
 * writes escapes the parser can read.
 */
#include "po_file.h"

#include <cctype>
#include <cstdint>

#include "text/text_encoding_utf8.h"

namespace tamarak {

bool PoEntry::HasFlag(std::string_view flag) const {
  for (const std::string& item : flags)
    if (item == flag) return true;
  return false;
}

// The static empty string lets this return a reference even when there is no msgstr. For an entry
// with plural forms the result is msgstr[0].
const std::string& PoEntry::translation() const {
  static const std::string kNone;
  return strings.empty() ? kNone : strings.front();
}

// The pointer leads into `entries` and is lost when that vector grows or is cleared; null when
// there is no header.
const PoEntry* PoFile::Header() const {
  for (const PoEntry& entry : entries)
    if (entry.IsHeader()) return &entry;
  return nullptr;
}

namespace {

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// A carriage return is dropped only at the end, where a line ending can leave one; spaces and tabs
// go from both ends.
std::string_view Trimmed(std::string_view text) {
  size_t start = text.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  size_t end = text.find_last_not_of(" \t\r");
  return text.substr(start, end - start + 1);
}

}  // namespace

// The header keeps its fields as "Name: value" lines in its translation. The first line with the
// name wins, and an absent header or field gives an empty string, so callers cannot tell absent
// from empty.
std::string PoFile::HeaderField(std::string_view name) const {
  const PoEntry* header = Header();
  if (!header) return "";
  std::string_view text = header->translation();
  while (!text.empty()) {
    const size_t end = text.find('\n');
    const std::string_view line = end == std::string_view::npos ? text : text.substr(0, end);
    // Only the first colon splits the line, so "A: b:c" gives the value "b:c".
    size_t colon = line.find(':');
    if (colon != std::string_view::npos && EqualsIgnoringCase(Trimmed(line.substr(0, colon)), name))
      return std::string(Trimmed(line.substr(colon + 1)));
    // The last line may lack a line break; without this stop, end + 1 would wrap to 0 and the loop
    // would never finish.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return "";
}

namespace {

// Reads the catalogue line by line; a keyword or comment after a finished
// entry starts the next one.
class PoParser {
 public:
  // Both arguments are kept by reference and must outlive the parser. It serves one text, as its
  // state is not reset between calls.
  PoParser(PoFile& out, const std::string& name) : out_(out), name_(name) {}

  Result Parse(std::string_view text) {
    // A byte order mark would otherwise be read as the start of the first keyword.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    int number = 0;
    // Ends at the first failure, so the message names the earliest problem and no later line acts
    // on a half-read entry.
    while (!text.empty() && result_.ok()) {
      size_t end = text.find('\n');
      std::string_view line = text.substr(0, end);
      text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
      ++number;
      line_ = number;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      Line(line);
    }
    // Nothing follows the last entry to close it, so it is added here.
    if (result_.ok()) Finish();
    return result_;
  }

 private:
  enum class Target { kNone, kContext, kId, kPlural, kString, kPreviousContext, kPreviousId, kPreviousPlural };

  // Keeps the first failure. Callers write `return Fail(...)`, which only leaves the current
  // method; Parse stops when it next looks at the result.
  void Fail(const std::string& why) {
    if (!result_.ok()) return;
    result_.status = Status::kNotWellFormed;
    result_.line = line_;
    result_.message = name_ + ", line " + std::to_string(line_) + ": " + why + "\n";
  }

  void Line(std::string_view line) {
    line = Trimmed(line);
    if (line.empty()) {
      // A blank line ends an entry's strings, so that a stray string after
      // it is not taken as their continuation.
      target_ = Target::kNone;
      return;
    }
    // Tested before the plain '#', which would take an obsolete entry for a comment.
    if (line.substr(0, 2) == "#~") return Obsolete(Trimmed(line.substr(2)));
    if (line[0] == '#') return Comment(line);
    Keyword(line, false);
  }

  // With its mark removed, an obsolete line has the same grammar as a live one, so it goes through
  // the same methods: "#~|" to Previous, the rest to Keyword.
  void Obsolete(std::string_view rest) {
    if (rest.empty()) return;
    if (rest[0] == '|') return Previous(Trimmed(rest.substr(1)));
    Keyword(rest, true);
  }

  void Comment(std::string_view line) {
    // A comment belongs to the entry below it, so a finished entry has to be closed before
    // anything is stored.
    StartIfDone();
    char mark = line.size() > 1 ? line[1] : ' ';
    std::string_view rest = line.size() > 2 ? line.substr(2) : std::string_view();
    // Removes one space only; further indentation is part of the comment.
    if (!rest.empty() && rest[0] == ' ') rest.remove_prefix(1);
    switch (mark) {
      case '.': entry_.extracted_comments.emplace_back(rest); break;
      case ':': entry_.references.emplace_back(rest); break;
      case ',': Flags(rest); break;
      case '|': Previous(Trimmed(line.substr(2))); break;
      // "# note" and "#note" both give "note", and a lone "#" gives an empty comment, which
      // WriteEntry turns back into "#".
      default: entry_.translator_comments.emplace_back(line.size() > 1 && line[1] == ' ' ? line.substr(2) : line.substr(1));
    }
    // Previous has just set the target for a "#|" line, and the next such line may continue its
    // string. Other comments end the continuation.
    target_ = mark == '|' ? target_ : Target::kNone;
  }

  void Flags(std::string_view rest) {
    // "fuzzy, c-format" gives two flags; empty pieces between commas are dropped.
    while (!rest.empty()) {
      size_t comma = rest.find(',');
      std::string_view flag = Trimmed(rest.substr(0, comma));
      if (!flag.empty()) entry_.flags.emplace_back(flag);
      if (comma == std::string_view::npos) break;
      rest.remove_prefix(comma + 1);
    }
  }

  void Previous(std::string_view rest) {
    StartIfDone();
    if (!rest.empty() && rest[0] == '"') return Continue(rest);
    // The word also ends at a quote, so a keyword and its string need no space between them.
    std::string_view word = rest.substr(0, rest.find_first_of(" \t\""));
    if (word == "msgctxt") {
      entry_.has_previous_context = true;
      target_ = Target::kPreviousContext;
    } else if (word == "msgid") {
      target_ = Target::kPreviousId;
    } else if (word == "msgid_plural") {
      target_ = Target::kPreviousPlural;
    } else {
      return Fail("\"#|\" is followed by neither msgctxt nor msgid");
    }
    Append(Trimmed(rest.substr(word.size())));
  }

  // Enforces the order msgctxt, msgid, msgid_plural, msgstr through seen_id_ and seen_string_.
  // Each branch sets the target before the common Append at the end, which writes the string on
  // the keyword's own line.
  void Keyword(std::string_view line, bool obsolete) {
    if (line[0] == '"') return Continue(line);
    std::string_view word = line.substr(0, line.find_first_of(" \t\""));
    std::string_view rest = Trimmed(line.substr(word.size()));
    if (word == "msgctxt" || word == "msgid") {
      StartIfDone();
      if (seen_id_) return Fail(std::string(word) + " follows a msgid that has no msgstr");
      entry_.obsolete = obsolete;
      // Keeps the line of the entry's first keyword, so with a msgctxt above the msgid, errors
      // point to the msgctxt.
      if (entry_.line == 0) entry_.line = line_;
      if (word == "msgctxt") {
        entry_.has_context = true;
        target_ = Target::kContext;
      } else {
        seen_id_ = true;
        target_ = Target::kId;
      }
    } else if (word == "msgid_plural") {
      if (!seen_id_ || seen_string_) return Fail("msgid_plural without a msgid before it");
      entry_.has_plural = true;
      target_ = Target::kPlural;
    } else if (word.substr(0, 6) == "msgstr") {
      if (!seen_id_) return Fail("msgstr without a msgid before it");
      if (!StringIndex(word)) return;
      // Must come before Append, because TargetString gives the last element of `strings`.
      entry_.strings.emplace_back();
      seen_string_ = true;
      target_ = Target::kString;
    } else {
      return Fail("\"" + std::string(line.substr(0, 40)) + "\" is no keyword of a PO file");
    }
    // A keyword with nothing after it fails here, since an empty rest is no quoted string; a text
    // on several lines starts with "".
    Append(rest);
  }

  // Checks the index of "msgstr[N]": plural forms are numbered in order.
  bool StringIndex(std::string_view word) {
    // "msgstr" has six characters, so anything longer has to be an index.
    const bool indexed = word.size() > 6;
    if (indexed != entry_.has_plural) {
      Fail(entry_.has_plural ? "an entry with msgid_plural needs msgstr[0], msgstr[1]..."
                             : "msgstr[N] in an entry without msgid_plural");
      return false;
    }
    if (!indexed && !entry_.strings.empty()) {
      Fail("a second msgstr for the same msgid");
      return false;
    }
    // The count of strings so far is the index expected next: after msgstr[0] only "msgstr[1]"
    // passes, which leaves neither gaps nor repeats.
    if (indexed && word != "msgstr[" + std::to_string(entry_.strings.size()) + "]") {
      Fail("\"" + std::string(word) + "\" is out of order; expected msgstr[" + std::to_string(entry_.strings.size()) +
           "]");
      return false;
    }
    return true;
  }

  void Continue(std::string_view line) {
    // The target is unset after a blank line, after a comment other than "#|", and at the start of
    // an entry.
    if (target_ == Target::kNone) return Fail("a string that continues nothing");
    Append(line);
  }

  // The pointer is for immediate use: it dangles once `strings` grows. Null only for kNone, which
  // does not reach Append, as Keyword and Previous set a target first and Continue checks for one.
  std::string* TargetString() {
    switch (target_) {
      case Target::kContext: return &entry_.context;
      case Target::kId: return &entry_.id;
      case Target::kPlural: return &entry_.id_plural;
      case Target::kString: return &entry_.strings.back();
      case Target::kPreviousContext: return &entry_.previous_context;
      case Target::kPreviousId: return &entry_.previous_id;
      case Target::kPreviousPlural: return &previous_plural_;
      case Target::kNone: break;
    }
    return nullptr;
  }

  // A quoted string with its escapes, appended to the current target.
  void Append(std::string_view quoted) {
    std::string* into = TargetString();
    // The size test catches a single quote character, which is both front and back of its line.
    if (quoted.size() < 2 || quoted.front() != '"' || quoted.back() != '"')
      return Fail("a string in double quotes was expected");
    for (size_t i = 1; i + 1 < quoted.size(); ++i) {
      char c = quoted[i];
      if (c == '"') return Fail("a double quote inside a string must be written \\\"");
      if (c != '\\') {
        into->push_back(c);
        continue;
      }
      // The character after the backslash is then the closing quote. In "a\" the backslash is at 2
      // and the size is 4, so 2 + 2 reaches the end.
      if (i + 2 >= quoted.size()) return Fail("a string ends with a lone backslash");
      i = Escape(quoted, i + 1, *into);
      // 0 can mean failure because an escape's characters start at index 2 at the earliest, after
      // the opening quote and the backslash.
      if (i == 0) return;
    }
  }

  // The escape at quoted[i] (after its backslash); the index of its last
  // character, or 0 when it is no escape.
  size_t Escape(std::string_view quoted, size_t i, std::string& into) {
    // The two tables run in parallel: kTo[k] is the character that kFrom[k] stands for, so a new
    // escape goes into both at the same place.
    static const char kFrom[] = "ntrabfv\\\"'?";
    static const char kTo[] = "\n\t\r\a\b\f\v\\\"'?";
    char c = quoted[i];
    for (int k = 0; kFrom[k]; ++k)
      if (c == kFrom[k]) {
        into.push_back(kTo[k]);
        return i;
      }
    int base = c == 'x' ? 16 : (c >= '0' && c <= '7') ? 8 : 0;
    if (base == 0) {
      Fail(std::string("\\") + c + " is no escape of a PO string");
      return 0;
    }
    // For an octal escape, c is already the first digit; for a hexadecimal one the digits start
    // after the x.
    size_t j = base == 16 ? i + 1 : i;
    unsigned value = 0;
    size_t digits = 0;
    // Takes up to three octal or two hexadecimal digits and stops before the closing quote. \101
    // gives 1 * 64 + 0 * 8 + 1 = 65, the letter A.
    for (; j + 1 < quoted.size() && digits < (base == 8 ? 3u : 2u); ++j, ++digits) {
      const char d = static_cast<char>(std::tolower(static_cast<unsigned char>(quoted[j])));
      // 99 is larger than either base, so any other character ends the number, as do 8 and 9 in an
      // octal escape.
      const int digit = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : 99;
      if (digit >= base) break;
      value = value * static_cast<unsigned>(base) + static_cast<unsigned>(digit);
    }
    // Only \x can get here, as an octal escape has its first digit by definition.
    if (digits == 0) {
      Fail("\\x without hexadecimal digits");
      return 0;
    }
    // Three octal digits can exceed a byte: \777 is 511 and is stored as 255. A single byte need
    // not be valid UTF-8, which is why ReadPo checks the finished strings.
    into.push_back(static_cast<char>(value & 0xFF));
    return j - 1;
  }

  // A comment or keyword after an entry's msgstr begins the next entry.
  void StartIfDone() {
    if (seen_string_) Finish();
  }

  void Finish() {
    // True when nothing has been started, as at the end of a text whose last entry is closed, or
    // of an empty text.
    const bool empty = !seen_id_ && entry_.translator_comments.empty() && entry_.extracted_comments.empty() &&
                       entry_.references.empty() && entry_.flags.empty() && !entry_.has_context;
    if (empty) return;
    // This failure and the next can only arise at the end of the text, because StartIfDone calls
    // here only once a msgstr has been read.
    if (!seen_id_) return Fail(entry_.has_context ? "msgctxt without a msgid after it" : "comments without an entry");
    if (!seen_string_) return Fail("the msgid of line " + std::to_string(entry_.line) + " has no msgstr");
    out_.entries.push_back(std::move(entry_));
    // The move leaves the entry in an unspecified state, so it is replaced before the next one is
    // built.
    entry_ = PoEntry();
    previous_plural_.clear();
    seen_id_ = seen_string_ = false;
    target_ = Target::kNone;
  }

  PoFile& out_;
  const std::string& name_;
  Result result_;
  int line_ = 0;
  PoEntry entry_;
  // Takes the string of a previous msgid_plural so that its lines are parsed and checked like the
  // others; Finish clears it without passing it on.
  std::string previous_plural_;
  bool seen_id_ = false;
  bool seen_string_ = false;
  Target target_ = Target::kNone;
};

// The line of the first byte that is no UTF-8, or 0.
int FirstNonUtf8Line(std::string_view text) {
  std::string copy(text);
  // Counts from 1, as the parser does, so both kinds of error give the same line numbers.
  int line = 1;
  for (size_t i = 0; i < copy.size();) {
    if (copy[i] == '\n') ++line;
    if (static_cast<unsigned char>(copy[i]) < 0x80) {
      ++i;
      continue;
    }
    uint32_t code = 0;
    size_t length = DecodeUtf8(copy, i, code);
    if (length == 0) return line;
    i += length;
  }
  return 0;
}

bool IsUtf8(const std::string& text) {
  for (size_t i = 0; i < text.size();) {
    uint32_t code = 0;
    const size_t length = DecodeUtf8(text, i, code);
    if (length == 0) return false;
    i += length;
  }
  return true;
}

// The first entry whose strings, their escapes read, are no UTF-8: an
// escape such as \377 gives any byte, though the file is all UTF-8.
const PoEntry* FirstNonUtf8Entry(const PoFile& file) {
  // Covers the strings in which escapes were read. Comments, references and flags are stored as
  // they stand in the text, so the check of the raw bytes has already covered them.
  for (const PoEntry& entry : file.entries) {
    bool valid = IsUtf8(entry.context) && IsUtf8(entry.id) && IsUtf8(entry.id_plural) &&
                 IsUtf8(entry.previous_context) && IsUtf8(entry.previous_id);
    for (const std::string& string : entry.strings) valid = valid && IsUtf8(string);
    if (!valid) return &entry;
  }
  return nullptr;
}

std::string Charset(const PoFile& file) {
  std::string type = file.HeaderField("Content-Type");
  size_t at = type.find("charset=");
  if (at == std::string::npos) return "";
  // Skips the 8 characters of "charset=" and stops at a space or semicolon: "text/plain;
  // charset=UTF-8" gives "UTF-8".
  std::string charset = type.substr(at + 8);
  return std::string(Trimmed(charset.substr(0, charset.find_first_of("; "))));
}

}  // namespace

// Replaces the entries of `out`. After a failure `out` may still hold the entries read so far, so
// the result has to be looked at first.
Result ReadPo(std::string_view text, PoFile& out, const std::string& name) {
  out.entries.clear();
  Result result = PoParser(out, name).Parse(text);
  if (!result.ok()) return result;
  // "CHARSET" is the placeholder of a template that no one has filled in
  // yet; such a template holds what its program wrote, UTF-8 here.
  const std::string charset = Charset(out);
  // Checked before the bytes, so that a file in another charset gets advice to convert it and not
  // a complaint about its first foreign byte. A catalogue that names no charset is taken as UTF-8.
  if (!charset.empty() && !EqualsIgnoringCase(charset, "UTF-8") && !EqualsIgnoringCase(charset, "UTF8") &&
      charset != "CHARSET") {
    result.status = Status::kUnsupportedCodePage;
    result.message = name + " is written in the charset " + charset +
                     "; only UTF-8 PO files are read. Convert it first: msgconv --to-code=UTF-8 \"" + name +
                     "\" -o converted.po\n";
    return result;
  }
  if (int line = FirstNonUtf8Line(text)) {
    result.status = Status::kNotWellFormed;
    result.line = line;
    result.message = name + ", line " + std::to_string(line) +
                     ": bytes that are no UTF-8, though the file says it is UTF-8 (save it as UTF-8, or convert it "
                     "with msgconv --to-code=UTF-8)\n";
  } else if (const PoEntry* entry = FirstNonUtf8Entry(out)) {
    result.status = Status::kNotWellFormed;
    result.line = entry->line;
    result.message = name + ", line " + std::to_string(entry->line) +
                     ": the entry is not UTF-8: its escapes (such as \\377 or \\xff) give bytes that are no "
                     "UTF-8 character; write the characters themselves\n";
  }
  return result;
}

// Returns the text with its surrounding quotes and with line breaks escaped, so the result always
// fits on one line.
std::string QuotePo(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    switch (c) {
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\r': out += "\\r"; break;
      case '\a': out += "\\a"; break;
      case '\b': out += "\\b"; break;
      case '\f': out += "\\f"; break;
      case '\v': out += "\\v"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        // The cast keeps bytes from 0x80 up out of this branch where char is signed; they are
        // UTF-8 and pass through unchanged.
        if (static_cast<unsigned char>(c) < 0x20) {
          // All three octal digits are written, so a digit that follows is not read into the
          // escape: byte 27 becomes \033, from 0, 3 and 3. The final 0 ends the string for +=.
          const char digits[] = {'\\', static_cast<char>('0' + ((c >> 6) & 7)), static_cast<char>('0' + ((c >> 3) & 7)),
                                 static_cast<char>('0' + (c & 7)), 0};
          out += digits;
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

namespace {

// `keyword "text"`, or, for a text with line breaks inside, `keyword ""`
// and one quoted line per line of the text.
void WriteString(std::string& out, const std::string& prefix, const std::string& keyword, std::string_view text) {
  size_t inner = text.find('\n');
  // A line break at the very end does not split the text: "a\n" stays on the keyword's line, while
  // "a\nb" becomes "" followed by "a\n" and "b".
  if (inner == std::string_view::npos || inner + 1 == text.size()) {
    out += prefix + keyword + " " + QuotePo(text) + "\n";
    return;
  }
  out += prefix + keyword + " \"\"\n";
  while (!text.empty()) {
    size_t end = text.find('\n');
    // Each piece keeps its line break, so the pieces joined by the parser give the exact text
    // again.
    size_t length = end == std::string_view::npos ? text.size() : end + 1;
    out += prefix + QuotePo(text.substr(0, length)) + "\n";
    text.remove_prefix(length);
  }
}

// Comments come first and the previous strings just above the msgctxt or msgid, so that the
// parser, which closes an entry at a comment after its msgstr, gathers them all into one entry.
void WriteEntry(std::string& out, const PoEntry& entry) {
  for (const std::string& line : entry.translator_comments) out += line.empty() ? "#\n" : "# " + line + "\n";
  for (const std::string& line : entry.extracted_comments) out += "#. " + line + "\n";
  for (const std::string& line : entry.references) out += "#: " + line + "\n";
  if (!entry.flags.empty()) {
    out += "#,";
    for (size_t i = 0; i < entry.flags.size(); ++i) out += (i ? ", " : " ") + entry.flags[i];
    out += "\n";
  }
  // WriteString repeats the prefix on each continuation line too; without it the parser would not
  // take those lines as part of an obsolete entry.
  const std::string prefix = entry.obsolete ? "#~ " : "";
  const std::string previous = entry.obsolete ? "#~| " : "#| ";
  if (entry.has_previous_context) WriteString(out, previous, "msgctxt", entry.previous_context);
  // There is no flag for a previous msgid, so an empty one counts as absent, whereas an empty
  // previous msgctxt is still written.
  if (!entry.previous_id.empty()) WriteString(out, previous, "msgid", entry.previous_id);
  if (entry.has_context) WriteString(out, prefix, "msgctxt", entry.context);
  WriteString(out, prefix, "msgid", entry.id);
  if (entry.has_plural) {
    WriteString(out, prefix, "msgid_plural", entry.id_plural);
    for (size_t i = 0; i < entry.strings.size(); ++i)
      WriteString(out, prefix, "msgstr[" + std::to_string(i) + "]", entry.strings[i]);
  } else {
    // An entry without any string still gets an empty msgstr, as the parser refuses a msgid that
    // has none.
    WriteString(out, prefix, "msgstr", entry.translation());
  }
}

}  // namespace

std::string WritePo(const PoFile& file) {
  std::string out;
  for (const PoEntry& entry : file.entries) {
    // Puts a blank line between entries but not before the first; WriteEntry always writes a
    // msgid, so `out` is empty only at the start.
    if (!out.empty()) out += "\n";
    WriteEntry(out, entry);
  }
  return out;
}

}  // namespace tamarak
