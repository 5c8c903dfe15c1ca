// The record model serves walkers with no code per field: one walker gives
// every value of a record a value of its own, another reads each one back,
// and the binary form carries what the first set.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <set>
#include <string>

#include "tamarak/files.h"
#include "tamarak/record_model.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map.h"
#include "tamarak/rpg_map_tree.h"
#include "tamarak/rpg_save.h"
#include "record_filler.h"

namespace {

using tamarak::ValueKind;
using tamarak::ValueType;

// Reads every value back, by the same paths.
class Reader {
 public:
  std::map<std::string, std::string> read;

  void Record(const ValueType& type, const void* record, const std::string& path) {
    for (const tamarak::MemberInfo& member : type) Value(*member.type, member.In(record), path + "." + member.name);
  }

 private:
  void Value(const ValueType& type, const void* at, const std::string& path) {
    switch (type.kind) {
      case ValueKind::kInteger:
      case ValueKind::kFlag:
        read[path] = std::to_string(type.get(at));
        break;
      case ValueKind::kReal:
        read[path] = std::to_string(*static_cast<const double*>(at));
        break;
      case ValueKind::kText:
        read[path] = *static_cast<const std::string*>(at);
        break;
      case ValueKind::kArray:
        for (size_t i = 0; i < type.size(at); ++i)
          read[path + "[" + std::to_string(i + 1) + "]"] = std::to_string(type.get_at(at, i));
        break;
      case ValueKind::kRecord:
        Record(type, at, path);
        break;
      case ValueKind::kList:
        for (size_t i = 0; i < type.size(at); ++i) {
          const void* element = type.at(at, i);
          std::string key = type.has_ids ? std::to_string(type.id(element)) : std::to_string(i + 1);
          Record(*type.element, element, path + "[" + key + "]");
        }
        break;
    }
  }
};

// "Type.field" of every field row of the tables, size rows aside: the
// rows as data, so that a thousand of them compile as a table, not as code.
#define TAMARAK_RECORD(T) #T, nullptr,
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) #NAME,
#define TAMARAK_FLAG_SET(T) #T, nullptr,
#define TAMARAK_FLAG(NAME) #NAME,
// Each record or flag set's name, then its fields' names.
const char* const kTableRows[] = {
#include "tamarak/tables/shared.def"
#define TAMARAK_RECORD(T) #T, nullptr,
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) #NAME,
#include "tamarak/tables/save.def"
#define TAMARAK_RECORD(T) #T, nullptr,
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) #NAME,
#include "tamarak/tables/database.def"
#define TAMARAK_RECORD(T) #T, nullptr,
#define TAMARAK_FIELD(ID, NAME, KIND, DEFAULT) #NAME,
#include "tamarak/tables/map.def"
#include "tamarak/tables/flags.def"
};

std::set<std::string> TableRows() {
  std::set<std::string> rows;
  std::string record;
  for (size_t i = 0; i < std::size(kTableRows); ++i) {
    if (i + 1 < std::size(kTableRows) && !kTableRows[i + 1]) {
      record = kTableRows[i++];
      continue;
    }
    rows.insert(record + "." + kTableRows[i]);
  }
  return rows;
}

// Adds the members the walk reached to `reached`.
template <class Root>
void ExpectEveryValueWalked(std::set<std::string>& reached) {
  const ValueType& type = tamarak::RootType<Root>();
  ASSERT_EQ(type.kind, ValueKind::kRecord);
  Root root;
  test::Filler filler;
  filler.Record(type, &root, type.name);

  Reader reader;
  reader.Record(type, &root, type.name);
  EXPECT_EQ(reader.read, filler.set);

  // The walker reached the members the binary form stores: what it set
  // comes back from the file.
  std::string bytes;
  tamarak::Result written = tamarak::WriteBinary(root, bytes);
  ASSERT_TRUE(written) << written.message;
  Root again;
  tamarak::Result read = tamarak::ReadBinary(bytes, again);
  ASSERT_TRUE(read) << read.message;
  Reader reread;
  reread.Record(type, &again, type.name);
  // A move command stores only the parameters its code carries.
  auto stored = filler.set;
  for (auto entry = stored.begin(); entry != stored.end();)
    entry = entry->first.find("move_commands") != std::string::npos && entry->first.find(".parameter_") != std::string::npos
                ? stored.erase(entry)
                : std::next(entry);
  for (auto entry = reread.read.begin(); entry != reread.read.end();)
    entry = stored.count(entry->first) ? std::next(entry) : reread.read.erase(entry);
  EXPECT_EQ(reread.read, stored);
  reached.insert(filler.members.begin(), filler.members.end());
}

TEST(RecordModel, WalksEveryFieldOfEveryTableAndReadsEachValueBack) {
  std::set<std::string> reached;
  ExpectEveryValueWalked<tamarak::Save>(reached);
  ExpectEveryValueWalked<tamarak::Database>(reached);
  ExpectEveryValueWalked<tamarak::Map>(reached);
  ExpectEveryValueWalked<tamarak::TreeMap>(reached);
  const std::set<std::string> rows = TableRows();
  // The table of rows holds the records' fields and the flag sets' flags.
  for (const char* row : {"SaveTitle.timestamp", "SaveSystem.switches", "EventPageCondition_Flags.switch_a"})
    EXPECT_TRUE(rows.count(row)) << row;
  std::set<std::string> missing;
  for (const std::string& row : rows)
    if (!reached.count(row)) missing.insert(row);
  EXPECT_EQ(missing, std::set<std::string>{});
  // The hand-written kinds' members are reached too.
  for (const char* member : {"EventCommand.parameters", "MoveCommand.parameter_c", "Rect.b", "Parameters.agility",
                             "Equipment.accessory_id", "TreeMap.tree_order", "TreeMap.start"})
    EXPECT_TRUE(reached.count(member)) << member;
}

TEST(RecordModel, DescribesKindsRangesAndMembersByTheTablesNames) {
  const ValueType& save = tamarak::RootType<tamarak::Save>();
  const tamarak::MemberInfo* system = save.Member("system");
  ASSERT_NE(system, nullptr);
  EXPECT_STREQ(system->type->name, "SaveSystem");
  const tamarak::MemberInfo* switches = system->type->Member("switches");
  ASSERT_NE(switches, nullptr);
  EXPECT_EQ(switches->type->kind, ValueKind::kArray);
  EXPECT_EQ(switches->type->element->kind, ValueKind::kFlag);
  const tamarak::MemberInfo* transition = system->type->Member("transition_out");
  ASSERT_NE(transition, nullptr);
  EXPECT_EQ(transition->type->min, 0);
  EXPECT_EQ(transition->type->max, 255);
  // A computed size row is no member; a stored *_size field is.
  EXPECT_NE(system->type->Member("switches_size"), nullptr);
  EXPECT_EQ(save.Member(""), nullptr);

  const tamarak::MemberInfo* actors = save.Member("actors");
  ASSERT_NE(actors, nullptr);
  EXPECT_EQ(actors->type->kind, ValueKind::kList);
  EXPECT_TRUE(actors->type->has_ids);
  const ValueType& commands = *save.Member("common_events")->type->element->Member("event_data")->type->Member(
      "commands")->type->element->Member("commands")->type;
  EXPECT_EQ(commands.kind, ValueKind::kList);
  EXPECT_FALSE(commands.has_ids);
  EXPECT_STREQ(commands.element->name, "EventCommand");

  // The member of a real record is that record's member.
  tamarak::Save record;
  record.inventory.gold = 1234;
  const tamarak::MemberInfo* inventory = save.Member("inventory");
  const void* gold = inventory->type->Member("gold")->In(inventory->In(&record));
  EXPECT_EQ(gold, &record.inventory.gold);
  EXPECT_EQ(inventory->type->Member("gold")->type->get(gold), 1234);
}

}  // namespace
