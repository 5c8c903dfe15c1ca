// The code page tables that tools/generate_code_pages.py writes, and the
// pure lookups on them. The tables are constant data: any number of threads
// may convert at once.
#pragma once

#include <cstddef>
#include <cstdint>

namespace tamarak::code_pages {

// Marks a lead byte in CodePageTable::single.
constexpr uint16_t kLeadByte = 0xFFFF;
// An undefined byte or pair; also what the converter puts in its place.
constexpr uint16_t kUndefined = 0xFFFD;

// The pairs of one lead byte: trail bytes first..last, whose characters are
// cells[offset + trail - first]. A lead byte without pairs has first > last.
struct Row {
  uint16_t offset;
  uint8_t first;
  uint8_t last;
};

// A character that encodes to a code decoding to another character.
struct OneWay {
  uint16_t character;
  uint16_t code;
};

struct CodePageTable {
  int number;
  const uint16_t* single;  // 256 entries
  const Row* rows;         // 256 entries; null for a single-byte page
  const uint16_t* cells;
  // Codes (a byte, or lead << 8 | trail) in the order of their characters;
  // ASCII is left out, it is the same in every page.
  const uint16_t* by_character;
  size_t by_character_count;
  const OneWay* one_way;  // ordered by character
  size_t one_way_count;
};

// The table of a Windows code page number, or null when there is none.
const CodePageTable* FindCodePageTable(int number);

// The character of a pair, or kUndefined.
inline uint16_t PairCharacter(const CodePageTable& table, uint8_t lead, uint8_t trail) {
  const Row& row = table.rows[lead];
  if (trail < row.first || trail > row.last) return kUndefined;
  return table.cells[row.offset + trail - row.first];
}

// The code of a character (a byte, or lead << 8 | trail), or -1 when the
// code page has none.
int32_t EncodeCharacter(const CodePageTable& table, uint32_t character);
// The same from `codes`, the table's CodesOfCharacters taken once for a
// whole text (null: the table's search answers).
int32_t EncodeCharacter(const CodePageTable& table, const uint16_t* codes, uint32_t character);

// Where CodesOfCharacters gives no code.
constexpr uint16_t kNoCode = 0xFFFF;

// EncodeCharacter's answer for every character below 0x10000 (kNoCode for
// -1), made on the first call for the table and kept: reading checks that
// each character it decodes comes back as its own bytes, and a look-up
// there costs a fraction of the search. Null where a code would be kNoCode
// itself; then EncodeCharacter answers.
const uint16_t* CodesOfCharacters(const CodePageTable& table);

}  // namespace tamarak::code_pages
