// The rows of a record type by name, as a document's reader finds them.
#include <algorithm>
#include <string>
#include <vector>

#include "records/record_codec.h"
#include "test_support.h"

namespace {

using tamarak::FieldNames;
using tamarak::FieldRow;

// Rows with names only: finding them looks at nothing else.
struct Rows {
  explicit Rows(const std::vector<std::string>& names) : names_(names) {
    for (size_t i = 0; i < names_.size(); ++i)
      rows_.push_back({static_cast<int32_t>(i + 1), names_[i].c_str(), nullptr, nullptr, names_[i].empty()});
    for (const FieldRow& row : rows_) table_.push_back(&row);
    table_.push_back(nullptr);
  }
  const FieldRow* const* table() const { return table_.data(); }
  const FieldRow& row(size_t i) const { return rows_[i]; }

 private:
  std::vector<std::string> names_;
  std::vector<FieldRow> rows_;
  std::vector<const FieldRow*> table_;
};

std::vector<std::string> Numbered(const std::string& stem, int count) {
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) names.push_back(stem + std::to_string(i));
  return names;
}

// Every name finds its row (of rows sharing a name, the last), and names
// close to them find none.
TEST(FieldNames, EveryNameFindsItsRowAndNoOtherNameDoes) {
  const std::string long_a(16, 'a');
  const std::vector<std::vector<std::string>> tables = {
      {"chipset_id", "width", "height", "", "lower_layer", "", "upper_layer", "events", "save_count"},
      {"x"},
      // Names alike in every byte the table's hash takes but one: the
      // table cannot tell them apart and searches them in order.
      {long_a + "X" + std::string(8, 'b'), long_a + "Y" + std::string(8, 'b'), "short"},
      Numbered("field_", 400),
      Numbered("", 300),
  };
  for (const std::vector<std::string>& names : tables) {
    SCOPED_TRACE(names.front());
    const Rows rows(names);
    const FieldNames by_name(rows.table());
    for (size_t i = 0; i < names.size(); ++i) {
      size_t last = i;
      for (size_t j = i; j < names.size(); ++j)
        if (names[j] == names[i]) last = j;
      auto found = by_name.find(names[i]);
      ASSERT_NE(found, by_name.end()) << names[i];
      EXPECT_EQ(found->second, &rows.row(last));
      EXPECT_EQ(found->first, names[i]);
      for (const std::string& other : {names[i] + "x", "x" + names[i], names[i] + std::string(20, 'z'),
                                       names[i].substr(0, names[i].size() / 2) + "#" +
                                           names[i].substr(names[i].size() / 2 + !names[i].empty())}) {
        if (std::find(names.begin(), names.end(), other) == names.end()) {
          EXPECT_EQ(by_name.find(other), by_name.end()) << other;
        }
      }
    }
    if (std::find(names.begin(), names.end(), "") == names.end()) {
      EXPECT_EQ(by_name.find(""), by_name.end());
    }
  }
}

// A name longer than its key's three words is told from one alike in
// those words and its length but not in a byte between them.
TEST(FieldNames, ANameAlikeInItsKeyButOneByteFindsNoRow) {
  const std::string stem(16, 'a');
  for (size_t tail : {8, 9, 20}) {
    SCOPED_TRACE(tail);
    const std::string held = stem + "X" + std::string(tail, 'b');
    const Rows rows({held, "short", "width"});
    const FieldNames by_name(rows.table());
    ASSERT_NE(by_name.find(held), by_name.end());
    EXPECT_EQ(by_name.find(held)->second, &rows.row(0));
    EXPECT_EQ(by_name.find(stem + "Y" + std::string(tail, 'b')), by_name.end());
  }
}

}  // namespace
