// The generated tables, gathered under their code page numbers.
#include <algorithm>
#include <iterator>
#include <mutex>
#include <vector>

#include "code_page_table.h"

namespace tamarak::code_pages {

namespace {
#include "cp874.inc"
#include "cp932.inc"
#include "cp936.inc"
#include "cp949.inc"
#include "cp950.inc"
#include "cp1250.inc"
#include "cp1251.inc"
#include "cp1252.inc"
#include "cp1253.inc"
#include "cp1254.inc"
#include "cp1255.inc"
#include "cp1256.inc"
#include "cp1257.inc"
#include "cp1258.inc"

// In the order of their numbers.
const CodePageTable* const kTables[] = {
    &kCp874,  &kCp932,  &kCp936,  &kCp949,  &kCp950,  &kCp1250, &kCp1251,
    &kCp1252, &kCp1253, &kCp1254, &kCp1255, &kCp1256, &kCp1257, &kCp1258,
};

uint16_t CharacterOf(const CodePageTable& table, uint16_t code) {
  if (code <= 0xFF) return table.single[code];
  return PairCharacter(table, static_cast<uint8_t>(code >> 8), static_cast<uint8_t>(code));
}
}  // namespace

const CodePageTable* FindCodePageTable(int number) {
  auto found = std::lower_bound(std::begin(kTables), std::end(kTables), number,
                                [](const CodePageTable* table, int n) { return table->number < n; });
  return found != std::end(kTables) && (*found)->number == number ? *found : nullptr;
}

namespace {
// The code of every character of a page, 0 for none (no character beyond
// ASCII has code 0), built on the page's first text that is not ASCII: a
// search of the tables for each character of a double-byte page's text was
// a third of writing a database in it. Of the codes of one character, the
// lookalike's comes first, then the first in the order of the characters.
std::vector<uint16_t> BuildCodes(const CodePageTable& table) {
  std::vector<uint16_t> codes(0x10000, 0);
  for (size_t i = 0; i < table.one_way_count; ++i)
    if (!codes[table.one_way[i].character]) codes[table.one_way[i].character] = table.one_way[i].code;
  for (size_t i = 0; i < table.by_character_count; ++i) {
    uint16_t& code = codes[CharacterOf(table, table.by_character[i])];
    if (!code) code = table.by_character[i];
  }
  return codes;
}

const std::vector<uint16_t>& CodesOf(const CodePageTable& table) {
  static std::once_flag built[std::size(kTables)];
  static std::vector<uint16_t> codes[std::size(kTables)];
  // Every table is one of kTables, in the order of their numbers.
  const size_t page = static_cast<size_t>(
      std::lower_bound(std::begin(kTables), std::end(kTables), table.number,
                       [](const CodePageTable* other, int n) { return other->number < n; }) -
      std::begin(kTables));
  std::call_once(built[page], [&] { codes[page] = BuildCodes(table); });
  return codes[page];
}
}  // namespace

int32_t EncodeCharacter(const CodePageTable& table, uint32_t character) {
  if (character < 0x80) return static_cast<int32_t>(character);
  if (character > 0xFFFF) return -1;
  const uint16_t code = CodesOf(table)[character];
  return code ? code : -1;
}

}  // namespace tamarak::code_pages
