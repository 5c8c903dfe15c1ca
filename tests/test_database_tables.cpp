// The database record tables: the bytes their defaults and size chunks
// produce, how unknown and missing chunks are read, and a round trip of
// every record type of every table through both forms.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tables/table_records.h"
#include "test_support.h"

namespace {

using namespace tamarak;

// `hex` written `count` times, separated by spaces.
std::string Repeat(const std::string& hex, int count) {
  // The space goes in front of each copy but the first, so the result has no space at either end
  // and callers add their own around it. A count of 0 gives an empty string.
  std::string out;
  for (int i = 0; i < count; ++i) out += (i ? " " : "") + hex;
  return out;
}

// The two chunks every Actor writes: parameters (Setup(50): 51 entries per
// list, 612 bytes, length 84 64) and initial_equipment (10 bytes).
std::string ActorAlwaysWrittenHex() {
  // The six lists come in the order maxhp, maxsp, attack, defense, spirit, agility: ones, zeros,
  // then four lists of ones. 6 * 51 entries of two bytes make 612, and 84 64 spells that in groups
  // of seven bits: 4 * 128 + 100.
  return "1F 84 64 " + Repeat("01 00", 51) + " " + Repeat("00 00", 51) + " " + Repeat("01 00", 4 * 51) +
         " 33 0A " + Repeat("00", 10);
}

// The 20 nested Music and Sound chunks of a System, each a default record.
std::string SystemAlwaysWrittenHex() {
  // Each chunk is an id, the length 01 and a lone terminator 00 as its body. That makes 20 * 3 =
  // 60 bytes, and the System's own terminator brings it to the 61 (3D) that the Database cases
  // expect. The ids skip 0x27 and 0x28.
  std::string out;
  for (int id : {0x1F, 0x20, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x2F, 0x30,
                 0x31, 0x32, 0x33, 0x34}) {
    char chunk[16];
    // One chunk prints as nine characters plus the null, which fits the buffer. The text ends in a
    // space, so callers append "00" directly, unlike with ActorAlwaysWrittenHex.
    std::snprintf(chunk, sizeof chunk, "%02X 01 00 ", id);
    out += chunk;
  }
  return out;
}

using test::BytesCase;
using test::Case;
using test::Default;
using test::kOneCommandHex;
using test::OneCommand;

// An expected string reads as chunk id, length in bytes, body, and so on, with a 00 that ends the
// record. "39 01 00 00" is chunk 0x39 holding one byte 0 for false, then the terminator. A plain
// field at its default leaves no chunk: critical_hit true adds nothing to an Actor, while false
// adds "09 01 00". Some chunks are written even at their default, such as 0F and 28 of Terrain.
TEST(DatabaseTables, RecordsWriteTheExpectedChunks) {
  const std::vector<BytesCase> cases = {
      // A nested condition and its flag set are always written.
      Case<TroopPage>("default TroopPage", Default<TroopPage>, "02 04 01 01 00 00 00"),
      Case<TroopPage>(
          "TroopPage with a command: size chunk 0x0B holds the length of chunk 0x0C",
          [](TroopPage& r) { r.event_commands = OneCommand(); },
          std::string("02 04 01 01 00 00 0B 01 0C 0C 0C ") + kOneCommandHex + " 00"),
      Case<Item>("default Item", Default<Item>, "00"),
      Case<Item>("Item with three actor_set entries", [](Item& r) { r.actor_set = {true, false, true}; },
                 "3D 01 03 3E 03 01 00 01 00"),
      Case<Item>("Item with occasion_field2 false", [](Item& r) { r.occasion_field2 = false; }, "39 01 00 00"),
      Case<Item>("Item with one class_set entry", [](Item& r) { r.class_set = {true}; }, "48 01 01 49 01 01 00"),
      Case<Actor>("default Actor", Default<Actor>, ActorAlwaysWrittenHex() + " 00"),
      Case<Actor>("Actor with two state_ranks", [](Actor& r) { r.state_ranks = {4, 9}; },
                  ActorAlwaysWrittenHex() + " 47 01 02 48 02 04 09 00"),
      Case<Actor>("Actor with critical_hit false", [](Actor& r) { r.critical_hit = false; },
                  "09 01 00 " + ActorAlwaysWrittenHex() + " 00"),
      Case<Actor>("Actor with critical_hit true", [](Actor& r) { r.critical_hit = true; },
                  ActorAlwaysWrittenHex() + " 00"),
      // Class parameters default to six empty lists: a chunk of length 0.
      Case<Class>("default Class", Default<Class>, "1F 00 00"),
      Case<Class>("Class with one attribute_rank", [](Class& r) { r.attribute_ranks = {3}; },
                  "1F 00 49 01 01 4A 01 03 00"),
      Case<System>("default System", Default<System>, SystemAlwaysWrittenHex() + "00"),
      // The size chunk of a list of 16-bit numbers counts its entries, as
      // the game's own databases store it.
      Case<System>("System with three party members", [](System& r) { r.party = {1, 2, 3}; },
                   "15 01 03 16 06 01 00 02 00 03 00 " + SystemAlwaysWrittenHex() + "00"),
      Case<System>("System with one menu command", [](System& r) { r.menu_commands = {-2}; },
                   "1A 01 01 1B 02 FE FF " + SystemAlwaysWrittenHex() + "00"),
      Case<Chipset>("default Chipset", Default<Chipset>, "00"),
      Case<Chipset>("Chipset with one terrain_data entry changed", [](Chipset& r) { r.terrain_data[3] = 2; },
                    "03 82 44 " + Repeat("01 00", 3) + " 02 00 " + Repeat("01 00", 158) + " 00"),
      Case<Chipset>("Chipset with a shorter passable_data_upper",
                    [](Chipset& r) { r.passable_data_upper.assign(2, 15); }, "05 02 0F 0F 00"),
      Case<Terrain>("default Terrain", Default<Terrain>, "0F 01 00 28 01 00 00"),
      Case<Terrain>("Terrain with airship_pass false", [](Terrain& r) { r.airship_pass = false; },
                    "07 01 00 0F 01 00 28 01 00 00"),
      Case<Terrain>("Terrain with airship_land false", [](Terrain& r) { r.airship_land = false; },
                    "09 01 00 0F 01 00 28 01 00 00"),
      Case<Terms>("default Terms", Default<Terms>, "00"),
      Case<Terms>("Terms with the last text set", [](Terms& r) { r.no = "No"; }, "81 19 02 4E 6F 00"),
      Case<Skill>("default Skill", Default<Skill>, "10 01 00 00"),
      Case<Skill>("Skill with occasion_field false", [](Skill& r) { r.occasion_field = false; },
                  "10 01 00 12 01 00 00"),
      Case<Skill>("Skill with two state_effects", [](Skill& r) { r.state_effects = {false, true}; },
                  "10 01 00 29 01 02 2A 02 00 01 00"),
      Case<Enemy>("Enemy with one state_rank", [](Enemy& r) { r.state_ranks = {1}; }, "1F 01 01 20 01 01 00"),
      Case<Troop>("default Troop", Default<Troop>, "00"),
      Case<Troop>("Troop with two terrain_set entries", [](Troop& r) { r.terrain_set = {true, false}; },
                  "04 01 02 05 02 01 00 00"),
      Case<CommonEvent>("default CommonEvent", Default<CommonEvent>, "00"),
      Case<CommonEvent>("CommonEvent with a command", [](CommonEvent& r) { r.event_commands = OneCommand(); },
                        std::string("15 01 0C 16 0C ") + kOneCommandHex + " 00"),
      Case<BattleCommands>("default BattleCommands", Default<BattleCommands>, "00"),
      // terms, system (61 bytes) and battlecommands are nested records.
      Case<Database>("default Database", Default<Database>,
                     "15 01 00 16 3D " + SystemAlwaysWrittenHex() + "00 1D 01 00 00"),
      Case<Database>("Database with one default Switch",
                     [](Database& r) {
                       // A record list starts with its element count, and an element starts with
                       // its id. "17 03 01 05 00" is chunk 0x17 of three bytes: one element, id 5,
                       // and the 00 that ends this default Switch.
                       r.switches.resize(1);
                       r.switches[0].id = 5;
                     },
                     "15 01 00 16 3D " + SystemAlwaysWrittenHex() + "00 17 03 01 05 00 1D 01 00 00"),
  };
  for (const BytesCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string bytes = c.write();
    // The expected text is parsed and formatted again, so the spacing used in the table does not
    // take part in the comparison.
    EXPECT_EQ(test::Hex(bytes), test::Hex(test::FromHex(c.expected_hex)));
    // The announced size must agree with the bytes really written, terminator included, because a
    // nested record's length stands in front of its body.
    EXPECT_EQ(c.size(), static_cast<int32_t>(bytes.size()));
  }
}

// Each case names the input bytes and the changes that turn a default record into the expected
// one, so fields not mentioned must keep their defaults. The first two cases give the same bytes
// to Class and Actor, which understand chunk 0x38 differently.
TEST(DatabaseTables, RecordsReadTheirChunks) {
  const std::vector<test::ReadCase> cases = {
      test::ReadsAs<Class>("Class skips chunk 0x38, which only Actor declares", "38 01 05 3E 01 07 00",
                     [](Class& r) { r.unarmed_animation = 7; }),
      test::ReadsAs<Actor>("Actor reads 0x38 as unarmed_animation and 0x3E as battler_animation",
                     "38 01 05 3E 01 07 00",
                     [](Actor& r) {
                       // Both chunks carry one byte: 38 01 05 gives 5 and 3E 01 07 gives 7. The
                       // Class case above takes its unarmed_animation from 0x3E instead.
                       r.unarmed_animation = 5;
                       r.battler_animation = 7;
                     }),
      test::ReadsAs<Chipset>("Chipset without chunk 0x04 keeps the default passable_data_lower",
                       "01 01 41 05 02 07 08 00",
                       [](Chipset& r) {
                         // 01 01 41 is the name "A", and 05 02 07 08 replaces the whole upper
                         // list, so its 162 default entries shrink to two instead of being
                         // overwritten in part.
                         r.name = "A";
                         r.passable_data_upper = {7, 8};
                       }),
      test::ReadsAs<TroopPage>("TroopPage ignores the value of its size chunk",
                         std::string("0B 01 63 0C 0C ") + kOneCommandHex + " 00",
                         [](TroopPage& r) { r.event_commands = OneCommand(); }),
      test::ReadsAs<TroopPage>("TroopPage without a size chunk", std::string("0C 0C ") + kOneCommandHex + " 00",
                         [](TroopPage& r) { r.event_commands = OneCommand(); }),
      test::ReadsAs<Item>("Item reads actor_set from chunk 0x3E alone", "3D 01 07 3E 03 01 00 02 00",
                    [](Item& r) { r.actor_set = {true, false, true}; }),
      test::ReadsAs<Actor>("Actor with critical_hit written as false", "09 01 00 00",
                     [](Actor& r) { r.critical_hit = false; }),
      test::ReadsAs<Terms>("Terms reads a two-byte chunk id", "81 19 02 4E 6F 00", [](Terms& r) { r.no = "No"; }),
      test::ReadsAs<System>("System reads party of three", "15 01 06 16 06 01 00 02 00 03 00 00",
                      [](System& r) { r.party = {1, 2, 3}; }),
  };
  for (const test::ReadCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Capturing has to start before the read and end within the same pass, as googletest allows
    // one stderr capture at a time. The checks are EXPECT rather than ASSERT, so a failed case
    // still reaches the call that ends the capture. Empty output means that skipped and absent
    // chunks are read without a message.
    testing::internal::CaptureStderr();
    EXPECT_TRUE(c.reads_as_expected(test::FromHex(c.input_hex)));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  }
}

TEST(DatabaseTables, DefaultConstructorsSetTheTableDefaults) {
  // The parameter lists hold final_level + 1 = 51 entries. Points in maxsp start at 0 and the
  // other five lists at 1, which is the pattern ActorAlwaysWrittenHex spells out in bytes.
  Actor actor;
  EXPECT_EQ(actor.final_level, 50);
  EXPECT_EQ(actor.initial_level, 1);
  EXPECT_TRUE(actor.critical_hit);
  EXPECT_EQ(actor.critical_hit_chance, 30);
  EXPECT_EQ(actor.unarmed_animation, 1);
  EXPECT_EQ(actor.battler_animation, 1);
  const std::vector<int16_t> ones(51, 1);
  EXPECT_EQ(actor.parameters.maxhp, ones);
  EXPECT_EQ(actor.parameters.maxsp, std::vector<int16_t>(51, 0));
  EXPECT_EQ(actor.parameters.attack, ones);
  EXPECT_EQ(actor.parameters.defense, ones);
  EXPECT_EQ(actor.parameters.spirit, ones);
  EXPECT_EQ(actor.parameters.agility, ones);

  // A Class shares the parameters type with Actor but starts with empty lists, hence its chunk "1F
  // 00" of length 0.
  Class klass;
  EXPECT_TRUE(klass.parameters.maxhp.empty());
  EXPECT_EQ(klass.exp_base, 300);

  Chipset chipset;
  EXPECT_EQ(chipset.terrain_data, std::vector<int16_t>(162, 1));
  EXPECT_EQ(chipset.passable_data_lower, std::vector<uint8_t>(162, 15));
  EXPECT_EQ(chipset.passable_data_upper, std::vector<uint8_t>(162, 15));

  EXPECT_TRUE(Skill().occasion_field);
  EXPECT_TRUE(Item().occasion_field2);
  EXPECT_TRUE(Terrain().airship_pass);
  EXPECT_TRUE(Terrain().airship_land);
  EXPECT_EQ(Terrain().special_back_party, 15);
  EXPECT_EQ(TroopPageCondition().fatigue_max, 100);
  EXPECT_EQ(AnimationTiming().flash_power, 31);
  EXPECT_EQ(State().battler_animation_id, 100);
}

// ---------------------------------------------------------------------------
// Every record type of every table, filled with a non-default value in every
// field, through the binary form and through the XML form.

int Mix(int seed, int k) { return (seed * 31 + k * 7 + 3) % 10007; }

// Each FillValue stores a value that differs from `defaults` and depends
// on `seed`.
void FillValue(int32_t& value, int32_t defaults, int seed) {
  // Odd seeds give negative numbers and even seeds positive ones from 130 up, past the 127 that
  // seven bits can hold. Seed 41 gives -1519 and seed 34 gives 139496. Seeds made by Mix stay
  // below 10007, so the product fits in 32 bits.
  value = seed % 2 ? -(seed * 37 + 2) : seed * 4099 + 130;
  // A filled value equal to the default would write no chunk, and RoundTrip counts on one chunk
  // per field.
  if (value == defaults) ++value;
}
void FillValue(bool& value, bool defaults, int) { value = !defaults; }
void FillValue(uint8_t& value, uint8_t defaults, int seed) {
  // The step added is between 1 and 255, so even after wrapping at 256 the result cannot land on
  // the default again. Default 15 with seed 254 gives 270, stored as 14.
  value = static_cast<uint8_t>(defaults + 1 + seed % 255);
}
// A quarter has a short decimal form; a third has none, so its XML text
// needs all its digits.
void FillValue(double& value, double defaults, int seed) {
  value = defaults + seed + (seed % 2 ? 0.25 : 1.0 / 3.0);
}
// Leading space, markup characters, a non-ASCII letter of code page 1252,
// tab, line feed, carriage return and another control character.
void FillValue(std::string& value, const std::string& defaults, int seed) {
  // The default is appended to a non-empty text, so the result is longer than the default and
  // cannot equal it.
  value = " text" + std::to_string(seed) + " <&>\"' caf\xC3\xA9\t\n\r\x01" + defaults;
}
void FillValue(std::vector<int16_t>& value, const std::vector<int16_t>&, int seed) {
  // Four entries, as in the int32_t, uint8_t and bool lists. KeepAgreements relies on parallel
  // lists of a record being equally long, so a change of length here has to be made in the others
  // too. Seeds below 10007 survive the cast, and -32768 is the lowest 16-bit value.
  value = {static_cast<int16_t>(seed + 1), -2, 300, -32768};
}
void FillValue(std::vector<uint32_t>& value, const std::vector<uint32_t>&, int seed) {
  // 4000000000 is above the largest signed 32-bit number, so handling the entries as signed along
  // the way would show.
  value = {static_cast<uint32_t>(seed), 4000000000u, 0};
}
void FillValue(std::vector<int32_t>& value, const std::vector<int32_t>&, int seed) {
  // These are the two ends of the 32-bit range. The lowest is written as a difference because
  // 2147483648 alone does not fit an int.
  value = {seed, -17, 2147483647, -2147483647 - 1};
}
void FillValue(std::vector<uint8_t>& value, const std::vector<uint8_t>&, int seed) {
  value = {static_cast<uint8_t>(seed), 255, 0, 7};
}
void FillValue(std::vector<bool>& value, const std::vector<bool>&, int seed) {
  value = {true, false, seed % 2 == 0, true};
}
void FillValue(Rect& value, const Rect&, int seed) { value = {seed + 1, -(seed + 2), 640, -1}; }
void FillValue(Parameters& value, const Parameters&, int seed) {
  // The remainder keeps s + 7 at 1006 or less, well within 16 bits. The six lists all differ from
  // one another, so two lists swapped on reading would fail the comparison. The defaults of Actor
  // could not show that, as five of its lists are alike.
  int16_t s = static_cast<int16_t>(seed % 1000);
  value.maxhp = {s, 999, 1};
  value.maxsp = {0, -1, s};
  value.attack = {2, 3, 4};
  value.defense = {5, 6, static_cast<int16_t>(s + 7)};
  value.spirit = {8, 9, 10};
  value.agility = {-11, 12, 13};
}
void FillValue(Equipment& value, const Equipment&, int seed) {
  // Adding 1 keeps the first number above 0, so the value differs from the ten zero bytes that a
  // default Actor writes for its equipment.
  value = {static_cast<int16_t>(seed % 1000 + 1), 2, -3, 400, 5};
}
// Codes 32 to 35 carry parameters, the others carry nothing.
void FillValue(std::vector<MoveCommand>& value, const std::vector<MoveCommand>&, int seed) {
  // The six commands cover the four codes with parameters, with negative numbers and text among
  // them, and two codes without. Commands e and f get no parameter, since a value set there would
  // not be carried and the record read back would differ.
  MoveCommand a;
  a.command_id = 32;
  a.parameter_a = seed;
  MoveCommand b;
  b.command_id = 33;
  b.parameter_a = -3;
  MoveCommand c;
  c.command_id = 34;
  c.parameter_string = "walk\xC3\xA9";
  c.parameter_a = 200;
  MoveCommand d;
  d.command_id = 35;
  d.parameter_string = "ab";
  d.parameter_a = 100;
  d.parameter_b = -200;
  d.parameter_c = 300;
  MoveCommand e;
  e.command_id = 2;
  MoveCommand f;
  // 200 needs more than seven bits, unlike the other codes in this list.
  f.command_id = 200;
  value = {a, b, c, d, e, f};
}
void FillValue(std::vector<EventCommand>& value, const std::vector<EventCommand>&, int seed) {
  // The three commands cover text with a line break together with numbers, neither text nor
  // numbers, and text alone.
  value = {EventCommand{10110, 0, "Hello\ncaf\xC3\xA9", {1, -2, 300, seed}}, EventCommand{150, 2, "", {}},
           EventCommand{1, 1, "x", {}}};
}

// Flag sets: every third flag clear, the others set.
#define TAMARAK_FLAG_SET(T)                      \
  void FillValue(T& value, const T&, int seed) { \
    int index = 0;
// The seed shifts which flags are clear. With seed 1 the sums are 1, 2, 3, 4, so the first, second
// and fourth flags are set and the third is clear.
#define TAMARAK_FLAG(NAME) value.NAME = (index++ + seed) % 3 != 0;
// The cast to void marks index as used in a flag set that lists no flags.
#define TAMARAK_FLAG_SET_END(T) \
  (void)index;                  \
  }
#include "tamarak/tables/flags.def"

// Fills any record through its descriptor: a value of each field's type by
// its FillValue above, found by the field's operations, and nested records
// and record lists through their own descriptors. Written once over the
// record's address, so that the tables' test compiles no code per type.
void Fill(const tamarak::RecordDescriptor& type, void* record, int seed);

using ValueFiller = void (*)(void* value, const void* defaults, int seed);
// Gives the typed FillValue overloads one common signature. Both pointers must address a T, which
// holds because Fill picks the filler by the field's own operations. The overloads have to stand
// above this template: for types such as int32_t or std::string, one declared later would not be
// found.
template <class T>
void FillAs(void* value, const void* defaults, int seed) {
  FillValue(*static_cast<T*>(value), *static_cast<const T*>(defaults), seed);
}
// The list of flag sets is expanded a second time, and here a set becomes one row of the map below
// instead of a function.
#define TAMARAK_FLAG_SET(T) {&tamarak::OpsOf<T>::ops, &FillAs<T>},
// The key is the address of the operations object of a type. A field type without a row makes the
// lookup in Fill throw, so a new type needs a FillValue overload and a row here.
const std::map<const tamarak::ValueOps*, ValueFiller>& ValueFillers() {
  static const std::map<const tamarak::ValueOps*, ValueFiller> fillers = {
      {&tamarak::OpsOf<int32_t>::ops, &FillAs<int32_t>},
      {&tamarak::OpsOf<bool>::ops, &FillAs<bool>},
      {&tamarak::OpsOf<uint8_t>::ops, &FillAs<uint8_t>},
      {&tamarak::OpsOf<double>::ops, &FillAs<double>},
      {&tamarak::OpsOf<std::string>::ops, &FillAs<std::string>},
      {&tamarak::OpsOf<std::vector<int16_t>>::ops, &FillAs<std::vector<int16_t>>},
      {&tamarak::OpsOf<std::vector<uint32_t>>::ops, &FillAs<std::vector<uint32_t>>},
      {&tamarak::OpsOf<std::vector<int32_t>>::ops, &FillAs<std::vector<int32_t>>},
      {&tamarak::OpsOf<std::vector<uint8_t>>::ops, &FillAs<std::vector<uint8_t>>},
      {&tamarak::OpsOf<std::vector<bool>>::ops, &FillAs<std::vector<bool>>},
      {&tamarak::OpsOf<Rect>::ops, &FillAs<Rect>},
      {&tamarak::OpsOf<Parameters>::ops, &FillAs<Parameters>},
      {&tamarak::OpsOf<Equipment>::ops, &FillAs<Equipment>},
      {&tamarak::OpsOf<std::vector<MoveCommand>>::ops, &FillAs<std::vector<MoveCommand>>},
      {&tamarak::OpsOf<std::vector<EventCommand>>::ops, &FillAs<std::vector<EventCommand>>},
#include "tamarak/tables/flags.def"
  };
  return fillers;
}

// A record list: two elements with distinct ids, one of them two bytes
// long. A nested record: filled in place.
void FillRecords(const tamarak::FieldRow& field, void* value, int seed) {
  const tamarak::RecordDescriptor& type = field.ops->records();
  // Anything with a record descriptor that is not a list is one nested record, which already
  // exists inside its parent and needs no resizing or id.
  if (field.Type().kind != tamarak::ValueKind::kList) return Fill(type, value, seed);
  // The elements must exist before their ids are set and they are filled. The first id falls in 1
  // to 50 and the second in 200 to 249, so the two cannot be equal.
  type.list_resize(value, 2);
  *type.id(type.list_at(value, 0)) = 1 + seed % 50;
  *type.id(type.list_at(value, 1)) = 200 + seed % 50;
  // Fill and FillRecords call each other down the tree of records. A list gets two elements at
  // each level, so the recursion ends only because the record types do not contain themselves. The
  // different seeds give the two elements different contents, which exposes a mix-up between them.
  Fill(type, type.list_at(value, 0), Mix(seed, 1));
  Fill(type, type.list_at(value, 1), Mix(seed, 2));
}

// A filled record keeps the rules between its fields, as a document must:
// each count counts its list, each layer fills a map one row high (the
// lists of a record are filled equally long, so parallel ones agree).
void KeepAgreements(const tamarak::RecordDescriptor& type, void* record) {
  const auto& by_name = type.by_name();
  // The rules form an array closed by a kEnd entry. measures[0] yields the length of the list a
  // rule is about, and names[1] is the field that must agree with it.
  for (auto rule = type.rules; rule->kind != tamarak::RecordRule::kEnd; ++rule) {
    const std::string length = std::to_string(rule->measures[0](record));
    // The number is stored by parsing it as the field's XML text, so this code need not know which
    // integer type the field has.
    if (rule->kind == tamarak::RecordRule::kCount) tamarak::ParseFieldXml(*by_name.at(rule->names[1]), record, length);
    if (rule->kind == tamarak::RecordRule::kTiles) {
      // A layer of four tiles becomes a map 4 wide and 1 high, so width times height equals the
      // length of the list.
      tamarak::ParseFieldXml(*by_name.at(rule->names[1]), record, length);
      tamarak::ParseFieldXml(*by_name.at(rule->names[2]), record, "1");
    }
  }
}

void Fill(const tamarak::RecordDescriptor& type, void* record, int seed) {
  const void* defaults = type.defaults();
  int k = 0;
  for (auto field = type.fields; *field; ++field) {
    // A size row has no value of its own to fill: its number comes from the chunk after it.
    // Skipping it here also leaves k unchanged.
    if ((*field)->IsSize()) continue;
    // k makes fields of the same type get different values, so two fields exchanged on reading are
    // noticed. From seed 1 the first two fields get the seeds 34 and 41.
    const int value_seed = Mix(seed, k++);
    void* value = (*field)->Member(record);
    // The records entry of the operations is set for nested records and record lists, and null for
    // plain values.
    if ((*field)->ops->records) {
      FillRecords(**field, value, value_seed);
    } else {
      ValueFillers().at((*field)->ops)(value, (*field)->Member(defaults), value_seed);
    }
  }
  // This has to come last, because the loop above has just put arbitrary numbers into the count,
  // width and height fields.
  KeepAgreements(type, record);
}

// Reads a number stored in groups of seven bits, highest group first, where a set top bit means
// that another byte follows. For 84 64 the value goes from 4 to 4 * 128 + 100 = 612. pos ends up
// behind the last byte used, and the end of the input also ends the number.
size_t ReadBer(const std::string& bytes, size_t& pos) {
  size_t value = 0;
  while (pos < bytes.size()) {
    unsigned char c = static_cast<unsigned char>(bytes[pos++]);
    value = (value << 7) | (c & 0x7F);
    if (!(c & 0x80)) break;
  }
  return value;
}

struct Chunk {
  int32_t id;
  std::string body;
};

// The chunks of one record body, split by their lengths; `rest` is what
// follows the terminator.
std::vector<Chunk> SplitChunks(const std::string& bytes, std::string& rest) {
  // This splitter is separate from the library's own reader, so the chunk layout is checked
  // without relying on that reader. Bodies stay unparsed, including those of nested records.
  std::vector<Chunk> chunks;
  size_t pos = 0;
  while (pos < bytes.size()) {
    int32_t id = static_cast<int32_t>(ReadBer(bytes, pos));
    if (id == 0) break;
    size_t length = ReadBer(bytes, pos);
    chunks.push_back({id, bytes.substr(pos, length)});
    pos += length;
  }
  // A length larger than the remaining bytes can carry pos past the end, where substr would throw.
  rest = pos < bytes.size() ? bytes.substr(pos) : "";
  return chunks;
}

// What the round trip needs of a record type beyond its descriptor: a
// default record, a comparison and the filler; the trip itself is written
// once over the record's address.
struct TypedOps {
  // The shared_ptr<void> made from a shared_ptr to the real type remembers how to destroy it, so
  // RoundTrip can own a record without knowing its type. equal and fill must be given records of
  // the same type that make creates.
  std::shared_ptr<void> (*make)();
  bool (*equal)(const void* a, const void* b);
  void (*fill)(void* record, int seed);
};

template <class S>
TypedOps OpsFor() {
  return {[]() -> std::shared_ptr<void> { return std::make_shared<S>(); },
          [](const void* a, const void* b) { return *static_cast<const S*>(a) == *static_cast<const S*>(b); },
          [](void* record, int seed) { Fill(tamarak::StructInfo<S>::Descriptor(), record, seed); }};
}

std::string WriteBytes(const tamarak::RecordDescriptor& type, const void* record) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  tamarak::record_core::WriteRecord(type, record, out);
  return out.Bytes();
}

int32_t SizeOf(const tamarak::RecordDescriptor& type, const void* record) {
  LcfOutputStream out(LcfOutputStream::ToMemory{}, "");
  return tamarak::record_core::RecordSize(type, record, out);
}

std::string WriteXml(const tamarak::RecordDescriptor& type, const void* record) {
  tamarak::XmlOutput out(tamarak::XmlOutput::ToMemory{});
  tamarak::WriteRecordXml(type, record, out);
  return out.Text();
}

bool ReadXml(const tamarak::RecordDescriptor& type, const std::string& document, void* record) {
  tamarak::XmlInput in(tamarak::XmlInput::FromMemory{}, document);
  // The handler has to be in place before Parse runs, as it is what fills the record from the
  // elements.
  in.InstallHandler(new tamarak::RecordElementXmlHandler(type, record, nullptr));
  return in.Parse();
}

void RoundTrip(const tamarak::RecordDescriptor& type, const TypedOps& ops) {
  std::shared_ptr<void> record = ops.make();
  ops.fill(record.get(), 1);
  const void* defaults = type.defaults();
  // Two default records would compare equal after a trip that carried nothing. An ASSERT here
  // leaves RoundTrip alone, so the calling loop goes on with the next type.
  ASSERT_FALSE(ops.equal(record.get(), defaults));

  // Every field differs from its default, so each one writes its chunk,
  // in table order; a size chunk holds the length of the chunk after it.
  std::vector<const tamarak::FieldRow*> fields;
  for (auto field = type.fields; *field; ++field) {
    fields.push_back(*field);
    EXPECT_FALSE((*field)->MatchesDefaultAt(record.get(), defaults)) << "field " << (*field)->id;
  }
  // Strictly rising ids also rule out two rows with the same id.
  for (size_t i = 1; i < fields.size(); ++i) EXPECT_LT(fields[i - 1]->id, fields[i]->id);
  const std::string bytes = WriteBytes(type, record.get());
  EXPECT_EQ(SizeOf(type, record.get()), static_cast<int32_t>(bytes.size()));
  std::string rest;
  std::vector<Chunk> chunks = SplitChunks(bytes, rest);
  EXPECT_EQ(rest, "") << "bytes after the terminator, or no terminator";
  // A failed count has to stop here, since the loop below uses one index for both lists.
  ASSERT_EQ(chunks.size(), fields.size());
  for (size_t i = 0; i < fields.size(); ++i) {
    EXPECT_EQ(chunks[i].id, fields[i]->id);
    // An empty name marks a size row. Such a row cannot be the last, and its id is one less than
    // that of the chunk it measures.
    if (*fields[i]->name == '\0') {
      ASSERT_LT(i + 1, fields.size());
      EXPECT_EQ(fields[i + 1]->id, fields[i]->id + 1);
      // Three 16-bit entries fill six bytes and are announced as 3, while a command list of 12
      // bytes is announced as 12. SizeForLength turns the byte length into whichever number
      // applies.
      size_t pos = 0;
      // Arrays are counted in entries, everything else in bytes.
      EXPECT_EQ(ReadBer(chunks[i].body, pos), static_cast<uint32_t>(fields[i]->SizeForLength(
                                                  static_cast<int32_t>(chunks[i + 1].body.size()))))
          << "size chunk " << fields[i]->id;
      // The body of a size chunk must hold that one number and nothing after it.
      EXPECT_EQ(pos, chunks[i].body.size());
    }
  }

  testing::internal::CaptureStderr();
  std::shared_ptr<void> from_binary = ops.make();
  LcfInputStream in(LcfInputStream::FromMemory{}, bytes, "");
  tamarak::record_core::ReadRecord(type, from_binary.get(), in);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(ops.equal(from_binary.get(), record.get())) << "binary round trip";

  const std::string xml = WriteXml(type, record.get());
  testing::internal::CaptureStderr();
  std::shared_ptr<void> from_xml = ops.make();
  bool parsed = ReadXml(type, xml, from_xml.get());
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(parsed);
  EXPECT_TRUE(ops.equal(from_xml.get(), record.get())) << "XML round trip";
  // Writing the record read back must give the same text again, character for character, which
  // also covers differences that the comparison of records would not see.
  EXPECT_EQ(WriteXml(type, from_xml.get()), xml);
}

// type is the spelling used in the list of tables and name is what the descriptor data calls the
// record; a test below compares the two for the database and map types.
struct RecordType {
  const char* type;
  const char* name;
  int field_count;
  bool has_id;
  const tamarak::RecordDescriptor* descriptor;
  TypedOps ops;
};

int FieldCount(const tamarak::RecordDescriptor& type) {
  // The array of rows ends with a null pointer. Size rows are counted as well, so TroopPage has
  // three: its condition, a size and its commands.
  int count = 0;
  for (auto field = type.fields; *field; ++field) ++count;
  return count;
}

// Turns one entry of the list into a RecordType initializer. The descriptor is kept by address, so
// it must outlive the table.
#define TAMARAK_RECORD(T) \
  {#T, StructInfo<T>::name, FieldCount(StructInfo<T>::Descriptor()), StructInfo<T>::has_id, \
   &StructInfo<T>::Descriptor(), OpsFor<T>()},
std::vector<RecordType> AllRecordTypes() {
  return {
#include "fixtures/all_tables.def"
  };
}

TEST(AllTables, EveryRecordTypeRoundTripsThroughBothForms) {
  const std::vector<RecordType> types = AllRecordTypes();
  // The fixed number reveals a type lost from or added to the list, and has to be changed together
  // with it.
  EXPECT_EQ(types.size(), 58u);
  for (const RecordType& type : types) {
    SCOPED_TRACE(type.type);
    RoundTrip(*type.descriptor, type.ops);
  }
}

// A document names each field of every record type; each name finds its
// row, a size row under "" (the last of them).
TEST(AllTables, EveryFieldIsFoundByItsName) {
  for (const RecordType& type : AllRecordTypes()) {
    SCOPED_TRACE(type.type);
    const auto& by_name = type.descriptor->by_name();
    // Size rows share the empty name, so the map can keep just one of them. Rows are visited in
    // table order, which leaves the last one here for the check after the loop.
    const tamarak::FieldRow* last_size = nullptr;
    for (auto field = type.descriptor->fields; *field; ++field) {
      if ((*field)->IsSize()) {
        last_size = *field;
        continue;
      }
      // The entry must exist before the next line dereferences it, hence ASSERT.
      ASSERT_NE(by_name.find((*field)->name), by_name.end()) << (*field)->name;
      EXPECT_EQ(by_name.find((*field)->name)->second, *field);
    }
    if (last_size) {
      EXPECT_EQ(by_name.at(""), last_size);
    }
    EXPECT_EQ(by_name.find("no_such_field"), by_name.end());
  }
}

// The database and map record types with their field counts (size fields
// included) and whether they carry an id.
TEST(AllTables, DatabaseAndMapTypesHaveTheirFieldsAndIds) {
  struct Expected {
    int field_count;
    bool has_id;
  };
  // These are 39 of the 58 types. An id is not counted as a field: Switch has one field and an id
  // besides.
  const std::map<std::string, Expected> expected = {
      {"Database", {18, false}},
      {"Actor", {33, true}},
      {"Learning", {2, true}},
      {"Class", {16, true}},
      {"Skill", {36, true}},
      {"BattlerAnimationData", {3, true}},
      {"Item", {56, true}},
      {"ItemAnimation", {9, true}},
      {"Enemy", {23, true}},
      {"EnemyAction", {13, true}},
      {"Troop", {5, true}},
      {"TroopMember", {4, true}},
      {"TroopPage", {3, true}},
      {"TroopPageCondition", {23, false}},
      {"Attribute", {7, true}},
      {"State", {42, true}},
      {"Terrain", {32, true}},
      {"Chipset", {7, true}},
      {"Animation", {6, true}},
      {"AnimationTiming", {8, true}},
      {"AnimationFrame", {1, true}},
      {"AnimationCellData", {10, true}},
      {"Terms", {127, false}},
      {"System", {54, false}},
      {"TestBattler", {7, true}},
      {"Switch", {1, true}},
      {"Variable", {1, true}},
      {"CommonEvent", {6, true}},
      {"BattleCommands", {15, false}},
      {"BattleCommand", {2, true}},
      {"BattlerAnimation", {4, true}},
      {"BattlerAnimationExtension", {5, true}},
      {"Map", {31, false}},
      {"MapInfo", {17, true}},
      {"PartyVehicleLocations", {12, false}},
      {"Event", {4, true}},
      {"EventPage", {16, true}},
      {"EventPageCondition", {10, false}},
      {"Encounter", {1, true}},
  };
  std::map<std::string, const RecordType*> by_name;
  // by_name points into this vector, so it has to stay alive and unchanged until the loop below is
  // done.
  const std::vector<RecordType> types = AllRecordTypes();
  for (const RecordType& type : types) by_name[type.type] = &type;
  for (const auto& [name, want] : expected) {
    SCOPED_TRACE(name);
    auto found = by_name.find(name);
    ASSERT_NE(found, by_name.end());
    EXPECT_STREQ(found->second->name, name.c_str());
    EXPECT_EQ(found->second->field_count, want.field_count);
    EXPECT_EQ(found->second->has_id, want.has_id);
  }
}

}  // namespace
