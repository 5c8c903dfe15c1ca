// Compares the library's code page tables with the Windows converter
// (MultiByteToWideChar, WideCharToMultiByte), code by code:
//   decoding: every byte, and every pair after a lead byte;
//   encoding: every character from U+0080 to U+FFFF but the surrogates.
// Run under Wine or on Windows; prints one summary line per code page and
// a few examples of each kind of difference.
//
//   check_code_pages [--examples N]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/code_pages/code_page_table.h"

namespace {

using tamarak::code_pages::CodePageTable;
using tamarak::code_pages::kLeadByte;
using tamarak::code_pages::kUndefined;

const int kCodePages[] = {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257, 1258};
constexpr int kNone = -1;

// The character Windows decodes `bytes` to, or kNone when it has none for
// them or needs more than one character (a lead byte it does not pair with
// the trail byte). A code the converter flags as undefined but still gives
// a character of its own for (a private-use character, where single-byte
// pages have a gap) counts as that character: it is what a program that
// does not ask for the flag, such as the game engine, gets.
int WindowsDecodes(int page, const char* bytes, int length) {
  wchar_t wide[4];
  if (MultiByteToWideChar(static_cast<UINT>(page), MB_ERR_INVALID_CHARS, bytes, length, wide, 4) == 1) return wide[0];
  CPINFOEXW info;
  if (MultiByteToWideChar(static_cast<UINT>(page), 0, bytes, length, wide, 4) != 1 ||
      !GetCPInfoExW(static_cast<UINT>(page), 0, &info) || wide[0] == info.UnicodeDefaultChar)
    return kNone;
  return wide[0];
}

// The code Windows encodes `character` to (a byte, or lead << 8 | trail),
// or kNone when it has none. Best-fit substitutes (a for U+0101) do not
// count: the library writes '?' for a character the code page lacks.
int WindowsEncodes(int page, wchar_t character) {
  char bytes[4];
  BOOL used_default = FALSE;
  int count = WideCharToMultiByte(static_cast<UINT>(page), WC_NO_BEST_FIT_CHARS, &character, 1, bytes, 4, nullptr,
                                  &used_default);
  if (count <= 0 || used_default) return kNone;
  if (count == 1) return static_cast<unsigned char>(bytes[0]);
  if (count == 2) return static_cast<unsigned char>(bytes[0]) << 8 | static_cast<unsigned char>(bytes[1]);
  return kNone;
}

int OursDecodes(const CodePageTable& table, int code) {
  uint16_t character = code <= 0xFF ? table.single[code]
                                    : tamarak::code_pages::PairCharacter(table, static_cast<uint8_t>(code >> 8),
                                                                         static_cast<uint8_t>(code));
  return character == kUndefined || character == kLeadByte ? kNone : character;
}

// The differences of one direction, by kind.
struct Differences {
  std::vector<std::string> only_windows, only_ours, other;
  size_t Total() const { return only_windows.size() + only_ours.size() + other.size(); }
  void Add(const std::string& what, int windows, int ours) {
    if (ours == kNone)
      only_windows.push_back(what);
    else if (windows == kNone)
      only_ours.push_back(what);
    else
      other.push_back(what);
  }
};

std::string Code(int code) {
  char text[16];
  std::snprintf(text, sizeof text, code > 0xFF ? "%04X" : "%02X", code);
  return text;
}

std::string Character(int character) {
  if (character == kNone) return "none";
  char text[16];
  std::snprintf(text, sizeof text, "U+%04X", character);
  return text;
}

void Decoding(int page, const CodePageTable& table, Differences& found) {
  for (int byte = 0; byte < 256; ++byte) {
    const char one = static_cast<char>(byte);
    if (table.single[byte] == kLeadByte || (table.rows && WindowsDecodes(page, &one, 1) == kNone)) {
      // A lead byte on either side: every pair it starts.
      for (int trail = 0; trail < 256; ++trail) {
        const char two[2] = {static_cast<char>(byte), static_cast<char>(trail)};
        int code = byte << 8 | trail;
        int windows = WindowsDecodes(page, two, 2);
        int ours = table.rows ? OursDecodes(table, code) : kNone;
        if (windows != ours) found.Add(Code(code) + " -> " + Character(windows) + " / " + Character(ours), windows, ours);
      }
    }
    if (table.single[byte] == kLeadByte) continue;
    int windows = WindowsDecodes(page, &one, 1);
    int ours = OursDecodes(table, byte);
    if (windows != ours) found.Add(Code(byte) + " -> " + Character(windows) + " / " + Character(ours), windows, ours);
  }
}

void Encoding(int page, const CodePageTable& table, Differences& found) {
  for (int character = 0x80; character <= 0xFFFF; ++character) {
    if (character >= 0xD800 && character <= 0xDFFF) continue;
    int windows = WindowsEncodes(page, static_cast<wchar_t>(character));
    int ours = tamarak::code_pages::EncodeCharacter(table, static_cast<uint32_t>(character));
    if (ours < 0) ours = kNone;
    if (windows != ours)
      found.Add(Character(character) + " -> " + (windows == kNone ? "none" : Code(windows)) + " / " +
                    (ours == kNone ? "none" : Code(ours)),
                windows, ours);
  }
}

void PrintExamples(const char* kind, const std::vector<std::string>& examples, size_t limit) {
  if (examples.empty() || limit == 0) return;
  std::printf("    %s:", kind);
  for (size_t i = 0; i < examples.size() && i < limit; ++i) std::printf("%s %s", i ? "," : "", examples[i].c_str());
  if (examples.size() > limit) std::printf(", ...");
  std::printf("\n");
}

void Report(const char* direction, const Differences& found, size_t examples) {
  std::printf("  %s: %zu differ (%zu only Windows defines, %zu only ours, %zu another character)\n", direction,
              found.Total(), found.only_windows.size(), found.only_ours.size(), found.other.size());
  PrintExamples("only Windows", found.only_windows, examples);
  PrintExamples("only ours", found.only_ours, examples);
  PrintExamples("another", found.other, examples);
}

}  // namespace

int main(int argc, char** argv) {
  size_t examples = 5;
  if (argc == 3 && std::strcmp(argv[1], "--examples") == 0) examples = static_cast<size_t>(std::atoi(argv[2]));
  std::printf("Code page tables against the Windows converter (Windows / ours)\n");
  int pages_differing = 0;
  for (int page : kCodePages) {
    const CodePageTable* table = tamarak::code_pages::FindCodePageTable(page);
    CPINFO info;
    if (!table || !GetCPInfo(static_cast<UINT>(page), &info)) {
      std::printf("cp%d: %s\n", page, table ? "the Windows converter does not have it" : "no table of ours");
      ++pages_differing;
      continue;
    }
    Differences decoding, encoding;
    Decoding(page, *table, decoding);
    Encoding(page, *table, encoding);
    std::printf("cp%d: %s\n", page, decoding.Total() + encoding.Total() ? "differs" : "the same");
    if (decoding.Total() + encoding.Total() == 0) continue;
    ++pages_differing;
    Report("decoding", decoding, examples);
    Report("encoding", encoding, examples);
  }
  std::printf("%d of %zu code pages differ\n", pages_differing, sizeof kCodePages / sizeof kCodePages[0]);
  return 0;
}
