#include "field_names.h"

#include <cstdlib>
#include <filesystem>
#include <regex>

#include "tamarak/files.h"
#include "tamarak/rpg_database.h"
#include "tamarak/rpg_map_tree.h"

namespace {

// Reading for names only: what the database's own reading would warn
// about does not concern the file being looked at.
class QuietSink : public tamarak::DiagnosticSink {
 public:
  void Report(const tamarak::Diagnostic&) override {}
};

template <class Record>
void Collect(const std::vector<Record>& records, std::map<int32_t, std::string>& names) {
  for (const Record& record : records)
    if (!record.name.empty()) names[record.id] = record.name;
}

std::string Sibling(const std::string& path, const char* name) {
  std::filesystem::path sibling = std::filesystem::u8path(path).parent_path() / name;
  return sibling.u8string();
}

}  // namespace

bool GameNames::Load(const std::string& database, const tamarak::CodePage& encoding, std::string& why) {
  QuietSink quiet;
  tamarak::Options options;
  options.encoding = encoding;
  options.diagnostics = &quiet;
  tamarak::Database records;
  tamarak::Result read = tamarak::LoadBinary(database, records, options);
  if (!read) {
    why = read.message.substr(0, read.message.find('\n'));
    return false;
  }
  Collect(records.switches, switches_);
  Collect(records.variables, variables_);
  Collect(records.items, items_);
  Collect(records.actors, actors_);
  Collect(records.skills, skills_);
  tamarak::TreeMap tree;
  if (tamarak::LoadBinary(Sibling(database, "RPG_RT.lmt"), tree, options)) Collect(tree.maps, maps_);
  return true;
}

std::string GameNames::Find(const Names& names, const std::string& id) {
  auto found = names.find(std::atoi(id.c_str()));
  return found == names.end() ? "" : found->second;
}

std::string GameNames::NameOf(const std::string& path, const std::string& value) const {
  // Which names a path's number or value is looked up in; the first
  // pattern that matches decides.
  struct Rule {
    std::regex pattern;
    const Names GameNames::*names;
    bool by_value;  // the value is the id; otherwise the path's number is
  };
  static const Rule kRules[] = {
      {std::regex(R"(system\.switches\[(\d+)\])"), &GameNames::switches_, false},
      {std::regex(R"(system\.variables\[(\d+)\])"), &GameNames::variables_, false},
      {std::regex(R"(inventory\.item\[(\d+)\])"), &GameNames::items_, false},
      {std::regex(R"(inventory\.item_ids\[\d+\])"), &GameNames::items_, true},
      {std::regex(R"(inventory\.party\[\d+\])"), &GameNames::actors_, true},
      {std::regex(R"(actors\[\d+\]\.skills\[\d+\])"), &GameNames::skills_, true},
      {std::regex(R"(actors\[(\d+)\](\..*)?)"), &GameNames::actors_, false},
      {std::regex(R"(party_location\.map_id)"), &GameNames::maps_, true},
  };
  // Most paths name nothing; the regular expressions are only tried on
  // those that start like one of the patterns.
  if (path.compare(0, 7, "system.") != 0 && path.compare(0, 10, "inventory.") != 0 &&
      path.compare(0, 7, "actors[") != 0 && path != "party_location.map_id")
    return "";
  std::smatch match;
  for (const Rule& rule : kRules) {
    if (!std::regex_match(path, match, rule.pattern)) continue;
    return Find(this->*rule.names, rule.by_value ? value : match[1].str());
  }
  return "";
}
