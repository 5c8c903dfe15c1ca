// The XML walker over the record model: any value written and read back
// through its type alone, and the table records it meets inside a
// hand-written kind found through their types.
#include <functional>
#include <string>
#include <vector>

#include "model/record_model_types.h"
#include "tables/table_records.h"
#include "tamarak/rpg_map_tree.h"
#include "xml/xml_records.h"
#include "xml/xml_values.h"
#include "test_support.h"

namespace {

using namespace tamarak;

// Serves a document whose root element is one value's element.
class ValueElementHandler : public XmlHandler {
 public:
  // Keeps a reference and a bare pointer, so the type and the target must both outlive the parse,
  // and `value` must point at an object of exactly the kind `type` describes, since void* lets
  // nothing check it.
  ValueElementHandler(const ValueType& type, void* value) : type_(type), value_(value) {}
  void StartElement(XmlInput& reader, const char*, const char**) override {
    // The element's name and attributes are ignored; the type alone decides how the content is
    // read.
    BeginValueXml(type_, nullptr, value_, reader);
  }
  void CharacterData(XmlInput& reader, std::string_view text) override {
    // Text that does not parse becomes a warning, which ReadValueDocument returns among its lines,
    // so a round trip cannot lose it silently.
    if (!ParseValueXml(type_, value_, text)) reader.WarnUnreadable(text, "value");
  }

 private:
  const ValueType& type_;
  void* value_;
};

std::string ValueDocument(const ValueType& type, const void* value) {
  XmlOutput out(XmlOutput::ToMemory{});
  WriteValueXml("value", type, nullptr, value, out);
  return out.Text();
}

// Reads the document into `value`; what it reported, problems and
// warnings alike.
std::vector<std::string> ReadValueDocument(const std::string& document, const ValueType& type, void* value) {
  // Handed to the reader before parsing starts, so it records whatever is reported during Parse.
  test::RecordingSink diagnostics;
  XmlInput in(XmlInput::FromMemory{}, document, &diagnostics);
  in.InstallHandler(new ValueElementHandler(type, value));
  in.Parse();
  return diagnostics.Lines();
}

// The std::function hides the value's C++ type, which lets cases of unrelated types share one
// array and one loop.
struct RoundTripCase {
  const char* name;
  // Writes a value of some kind, set away from its defaults, reads the
  // document into a default value and gives both documents.
  std::function<std::pair<std::string, std::string>()> run;
};

template <class T>
RoundTripCase Case(const char* name, std::function<void(T&)> fill) {
  // `fill` is captured by copy because the closure runs after Case has returned and its parameter
  // is gone.
  return {name, [fill] {
            T value{};
            fill(value);
            const ValueType& type = ModelType<T>::Get();
            const std::string written = ValueDocument(type, &value);
            // Value-initialized, so an int32_t starts at 0 and -70000 can only have come from the
            // document.
            T back{};
            EXPECT_EQ(ReadValueDocument(written, type, &back), std::vector<std::string>{}) << written;
            // Writing `back` again gives text to compare, so T needs no equality operator.
            return std::make_pair(written, ValueDocument(type, &back));
          }};
}

TEST(XmlValues, EveryKindComesBackThroughItsTypeAlone) {
  // Samples favour awkward content: negatives, the largest int32_t, and a string with two markup
  // characters and a control character that XML 1.0 does not allow raw.
  const RoundTripCase cases[] = {
      Case<int32_t>("int32", [](int32_t& v) { v = -70000; }),
      Case<std::string>("text", [](std::string& v) { v = "a < b & \x01"; }),
      Case<double>("real", [](double& v) { v = -0.25; }),
      Case<std::vector<int32_t>>("signed array", [](std::vector<int32_t>& v) { v = {-1, 0, 2147483647}; }),
      Case<std::vector<bool>>("flag array", [](std::vector<bool>& v) { v = {true, false, true}; }),
      Case<Rect>("Rect", [](Rect& v) { v = {1, -2, 3, 2147483647}; }),
      Case<Equipment>("Equipment", [](Equipment& v) { v = {1, 2, 3, 4, -5}; }),
      Case<Parameters>("Parameters", [](Parameters& v) { v = Parameters::WithSetup(2); v.agility[2] = 999; }),
      Case<EventPageCondition_Flags>("flag set", [](EventPageCondition_Flags& v) { v.timer2 = v.item = true; }),
      Case<std::vector<EventCommand>>("event commands",
                                      [](std::vector<EventCommand>& v) {
                                        // The second command has an empty string and an empty
                                        // list, so empty members are read back beside filled ones.
                                        v = {{10110, 0, "Hello", {1, -2}}, {10, 1, "", {}}};
                                      }),
      Case<std::vector<MoveCommand>>("move commands",
                                     [](std::vector<MoveCommand>& v) {
                                       // Code 1 leaves the string and numbers at their defaults,
                                       // 34 sets the string and one number, and 35 sets all four.
                                       v = {{1, "", 0, 0, 0}, {34, "name", 7, 0, 0}, {35, "pic", 1, 2, 3}};
                                     }),
  };
  for (const RoundTripCase& c : cases) {
    // Set before run(), because the check for reported lines happens inside it and needs the case
    // name too.
    SCOPED_TRACE(c.name);
    const auto documents = c.run();
    EXPECT_EQ(documents.second, documents.first);
    // Two empty documents would also compare equal; this demands that something was written.
    EXPECT_NE(documents.first.find("<value>"), std::string::npos);
  }
}

// A move command's document holds only the parameters its code carries:
// the walker's one irregular member form.
TEST(XmlValues, MoveCommandShowsOnlyTheParametersItsCodeCarries) {
  // All four parameters are non-default, so their absence must come from the code 1 and not from
  // skipped default values.
  const std::vector<MoveCommand> commands = {{1, "kept out", 5, 6, 7}};
  const std::string document = ValueDocument(ModelType<std::vector<MoveCommand>>::Get(), &commands);
  // Shows the command itself was written; otherwise an empty document would pass the absence
  // checks below.
  EXPECT_NE(document.find("<command_id>1</command_id>"), std::string::npos) << document;
  for (const char* member : {"parameter_string", "parameter_a", "parameter_b", "parameter_c"})
    EXPECT_EQ(document.find(member), std::string::npos) << member << " in " << document;
}

TEST(XmlValues, TableRecordsAreFoundThroughTheirTypes) {
  // The first two cases reach their types by member name from the tree's root type, as a walk
  // through the tree would.
  const ValueType& tree = RootType<TreeMap>();
  struct {
    const char* name;
    const ValueType* type;
    // Compared by address, so the lookup must return the very object StructInfo hands out. A list
    // expects its element's descriptor, and nullptr means the type is not a table record or a list
    // of them.
    const RecordDescriptor* descriptor;
  } const cases[] = {
      {"a table record", tree.Member("start")->type, &StructInfo<PartyVehicleLocations>::Descriptor()},
      {"a list of table records", tree.Member("maps")->type, &StructInfo<MapInfo>::Descriptor()},
      {"a hand-written kind", &ModelType<Rect>::Get(), nullptr},
      {"a list of hand-written records", &ModelType<std::vector<EventCommand>>::Get(), nullptr},
      {"a plain value", &ModelType<int32_t>::Get(), nullptr},
      {"the map tree itself", &tree, nullptr},
  };
  for (const auto& c : cases) EXPECT_EQ(TableDescriptorOf(*c.type), c.descriptor) << c.name;
}

}  // namespace
