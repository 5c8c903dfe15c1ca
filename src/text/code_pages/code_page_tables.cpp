// The generated tables, gathered under their code page numbers.
#include <algorithm>
#include <iterator>
#include <memory>
#include <mutex>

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

int32_t EncodeCharacter(const CodePageTable& table, uint32_t character) {
  return EncodeCharacter(table, CodesOfCharacters(table), character);
}

// A search of the tables for each character of a double-byte page's text
// was a third of writing a database in it: the table of every character's
// code answers, and the search only for a page that has none.
int32_t EncodeCharacter(const CodePageTable& table, const uint16_t* codes, uint32_t character) {
  if (character < 0x80) return static_cast<int32_t>(character);
  if (character > 0xFFFF) return -1;
  if (codes) return codes[character] == kNoCode ? -1 : codes[character];
  const OneWay* one_way_end = table.one_way + table.one_way_count;
  const OneWay* one_way = std::lower_bound(
      table.one_way, one_way_end, character, [](const OneWay& pair, uint32_t c) { return pair.character < c; });
  if (one_way != one_way_end && one_way->character == character) return one_way->code;
  const uint16_t* end = table.by_character + table.by_character_count;
  const uint16_t* found = std::lower_bound(table.by_character, end, character, [&](uint16_t code, uint32_t c) {
    return CharacterOf(table, code) < c;
  });
  if (found != end && CharacterOf(table, *found) == character) return *found;
  return -1;
}

namespace {

// EncodeCharacter for every character at once: ASCII as itself, else the
// one-way code, else the first code of the character in `by_character`.
std::unique_ptr<uint16_t[]> MakeCodes(const CodePageTable& table) {
  auto codes = std::make_unique<uint16_t[]>(0x10000);
  std::fill(codes.get(), codes.get() + 0x10000, kNoCode);
  for (size_t i = table.by_character_count; i-- > 0;) {
    const uint16_t code = table.by_character[i];
    if (code == kNoCode) return nullptr;
    codes[CharacterOf(table, code)] = code;
  }
  for (size_t i = 0; i < table.one_way_count; ++i) {
    if (table.one_way[i].code == kNoCode) return nullptr;
    codes[table.one_way[i].character] = table.one_way[i].code;
  }
  for (uint16_t c = 0; c < 0x80; ++c) codes[c] = c;
  return codes;
}

}  // namespace

const uint16_t* CodesOfCharacters(const CodePageTable& table) {
  static std::once_flag made[std::size(kTables)];
  static std::unique_ptr<uint16_t[]> codes[std::size(kTables)];
  const size_t at = static_cast<size_t>(std::find(std::begin(kTables), std::end(kTables), &table) - std::begin(kTables));
  if (at == std::size(kTables)) return nullptr;
  std::call_once(made[at], [&] { codes[at] = MakeCodes(table); });
  return codes[at].get();
}

}  // namespace tamarak::code_pages
