#include "slot_choice.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "console.h"

namespace {

constexpr int kFirstSlot = 1;
constexpr int kLastSlot = 15;
// Enough of an entry to show it in a message; the rest is discarded unseen,
// so that a line of any length costs no more memory than this.
constexpr size_t kShown = 40;

bool IsSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// An argument or a typed entry as atoi reads it (blanks, a sign, digits;
// whatever follows is ignored: "7x" is 7, "015" is 15), except that a
// number too large for an int is not wrapped into the range but kept as
// the digits typed, so that 4294967297 is refused instead of being slot 1.
struct SlotText {
  bool has_digits = false;
  int slot = 0;        // 1 to 15 when the number is in range; 0 otherwise
  std::string number;  // as read, for messages: "-2", "16", "4294967297"
};

SlotText ReadSlot(const std::string& text) {
  SlotText read;
  size_t i = 0;
  while (i < text.size() && IsSpace(text[i])) ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
  while (i + 1 < text.size() && text[i] == '0' && std::isdigit(static_cast<unsigned char>(text[i + 1]))) ++i;
  for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) read.number += text[i];
  read.has_digits = !read.number.empty();
  if (!read.has_digits) return read;
  int value = read.number.size() <= 2 ? std::stoi(read.number) : 0;
  if (!negative && value >= kFirstSlot && value <= kLastSlot) read.slot = value;
  if (negative && read.number != "0") read.number.insert(0, "-");
  return read;
}

// Why `text` is no slot, as one line.
std::string Refusal(const SlotText& read, const std::string& text) {
  if (read.has_digits) return "Invalid Savegame ID: " + read.number + " (must be in range 1-15)\n";
  std::string shown = text.size() > kShown ? text.substr(0, kShown) + "..." : text;
  return "Invalid Savegame ID: \"" + shown + "\" (must be a number in range 1-15)\n";
}

bool AsksForUsage(const char* argument) {
  return std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 || std::strcmp(argument, "/?") == 0;
}

// Only the first argument is the slot; a second one is more likely a slip
// (a second slot, a file name) than meant to be dropped without a word.
void WarnAboutExtraArguments(int argc, char** argv) {
  if (argc <= 2) return;
  std::string named;
  for (int i = 2; i < argc; ++i) named += std::string(i > 2 ? " \"" : "\"") + argv[i] + "\"";
  bool one = argc == 3;
  Warn(std::string(one ? "The argument " : "The arguments ") + named + " after the slot " + (one ? "is" : "are") +
       " ignored: one slot is converted per run.");
}

// The next entry at the prompt: a line that is not blank (blank lines are
// passed over, as a scan for a number passes over them), from its first
// character that is no blank, at most kShown + 1 characters of it. False
// when standard input ends before there is one; `ended` says whether it
// ended with this entry, before its line end.
bool ReadEntry(std::string& entry, bool& ended) {
  for (;;) {
    entry.clear();
    int c = 0;
    while ((c = std::getchar()) != '\n' && c != EOF)
      if (entry.size() <= kShown && (!entry.empty() || !IsSpace(static_cast<char>(c)))) entry += static_cast<char>(c);
    ended = c == EOF;
    if (!entry.empty()) return true;
    if (ended) return false;
  }
}

// Asks until a slot is entered; 0 when standard input ends first. An entry
// that is no slot is said to be so, and the prompt comes again.
int PromptForSlot(bool& line_open) {
  for (;;) {
    std::printf("Input Savegame ID (1-15): ");
    std::fflush(stdout);
    line_open = true;
    std::string entry;
    bool ended = false;
    if (!ReadEntry(entry, ended)) return 0;
    SlotText read = ReadSlot(entry);
    if (read.slot != 0) return read.slot;
    std::printf("%s", Refusal(read, entry).c_str());
    line_open = false;
    if (ended) return 0;
  }
}

}  // namespace

SlotChoice ChooseSlot(int argc, char** argv, const char* usage) {
  SlotChoice choice;
  if (argc > 1 && AsksForUsage(argv[1])) {
    std::fputs(usage, stdout);
    choice.usage_shown = true;
    return choice;
  }
  WarnAboutExtraArguments(argc, argv);
  if (argc > 1) {
    SlotText read = ReadSlot(argv[1]);
    choice.slot = read.slot;
    if (choice.slot == 0) {
      std::printf("%s", Refusal(read, argv[1]).c_str());
      PauseBeforeExit();
    }
    return choice;
  }
  bool line_open = false;
  choice.slot = PromptForSlot(line_open);
  if (choice.slot == 0) Warn(std::string(line_open ? "\n" : "") + "No savegame ID was entered; nothing was converted.");
  return choice;
}
