// The map tree, RPG_RT.lmt. After its header the file holds, one after the
// other and without chunk ids:
//   the map entries: a count, then per entry its id and a MapInfo record;
//   the tree order: a count, then that many map ids;
//   the active node: one map id;
//   the start positions: a PartyVehicleLocations record with its
//   terminating 0, the file's last byte.
// All integers are BER compressed.
#include <algorithm>
#include <cstring>

#include "files/file_operations.h"
#include "files/game_formats.h"
#include "xml/xml_records.h"

namespace tamarak {

namespace {

// At the end of the file ReadInt gives 0, which would turn a file cut short
// into an empty tree; each part must have at least its first byte.
void NeedPart(LcfInputStream& stream, const char* what) {
  if (stream.Remaining() == 0) throw LcfError(std::string("the file ends before ") + what);
}

void ReadTreeOrder(std::vector<int32_t>& order, LcfInputStream& stream) {
  int32_t count = stream.ReadInt();
  if (count < 0) throw LcfError("negative tree order count");
  // Each id takes at least one byte.
  if (static_cast<size_t>(count) > stream.Remaining()) throw LcfError("tree order count larger than the file");
  order.resize(static_cast<size_t>(count));
  stream.ClearNoncanonical();
  const int32_t start = stream.Tell();
  for (int32_t& id : order) id = stream.ReadInt();
  // The ids are written in their shortest form.
  if (stream.Noncanonical())
    stream.MarkIrregular(start, "a map id of the tree order takes more bytes than needed", "shorten it");
}

}  // namespace

void RootFormat<TreeMap>::ReadBody(TreeMap& root, LcfInputStream& stream) {
  NeedPart(stream, "the map entries");
  StructInfo<MapInfo>::ReadRecordList(root.maps, stream);
  NeedPart(stream, "the tree order");
  ReadTreeOrder(root.tree_order, stream);
  NeedPart(stream, "the active node");
  stream.ClearNoncanonical();
  const int32_t active = stream.Tell();
  root.active_node = stream.ReadInt();
  if (stream.Noncanonical()) stream.MarkIrregular(active, "the active node takes more bytes than needed", "shorten it");
  NeedPart(stream, "the start positions");
  if (!StructInfo<PartyVehicleLocations>::ReadRecord(root.start, stream))
    stream.MarkIrregular(stream.Tell(), "the start positions end without the 0 that ends them", "add the 0");
  if (stream.Remaining() > 0) throw LcfError("data after the start positions");
}

void RootFormat<TreeMap>::WriteBody(const TreeMap& root, LcfOutputStream& stream, const Options&) {
  StructInfo<MapInfo>::WriteRecordList(root.maps, stream);
  stream.WriteInt(static_cast<int32_t>(root.tree_order.size()));
  for (int32_t id : root.tree_order) stream.WriteInt(id);
  stream.WriteInt(root.active_node);
  StructInfo<PartyVehicleLocations>::WriteRecord(root.start, stream);
}

// --- Document ---------------------------------------------------------------
// <TreeMap> holds <maps> (the MapInfo elements), <tree_order> (ids separated
// by spaces), <active_node> and <start> (a PartyVehicleLocations element).

void RootFormat<TreeMap>::WriteXml(const TreeMap& root, XmlOutput& out) {
  out.BeginElement("TreeMap");
  out.BeginElement("maps");
  WriteRecordListXml(root.maps, out);
  out.EndElement("maps");
  out.WriteElement("tree_order", root.tree_order);
  out.WriteElement("active_node", root.active_node);
  out.BeginElement("start");
  WriteRecordXml(root.start, out);
  out.EndElement("start");
  out.EndElement("TreeMap");
}

namespace {

// One child element of <TreeMap>: how its content is read. Elements that
// hold records install their handler; the others read their text.
struct TreeMapMember {
  const char* name;
  void (*begin)(TreeMap& root, XmlInput& in);
  bool (*parse)(TreeMap& root, const std::string& text);
};

const TreeMapMember kMembers[] = {
    {"maps", [](TreeMap& root, XmlInput& in) { BeginRecordListXml(root.maps, in); }, nullptr},
    {"tree_order", nullptr, [](TreeMap& root, const std::string& text) { return XmlInput::Read(text, root.tree_order); }},
    {"active_node", nullptr,
     [](TreeMap& root, const std::string& text) { return XmlInput::Read(text, root.active_node); }},
    {"start", [](TreeMap& root, XmlInput& in) { BeginRecordXml(root.start, in); },
     nullptr},
};

const TreeMapMember* FindMember(const char* name) {
  for (const TreeMapMember& member : kMembers)
    if (std::strcmp(member.name, name) == 0) return &member;
  return nullptr;
}

// Serves the content of <TreeMap>.
class TreeMapMembersHandler : public XmlHandler {
 public:
  explicit TreeMapMembersHandler(TreeMap& root) : root_(root) {}

  void StartElement(XmlInput& in, const char* name, const char**) override {
    member_ = FindMember(name);
    if (!member_) {
      in.Error("Unrecognized field '%s'", name);
      return;
    }
    // The last of two would silently win over the first.
    int& line = lines_[member_ - kMembers];
    if (line > 0) {
      in.Error("Field '%s' is given twice in TreeMap (first on line %d); keep one", name, line);
    } else {
      line = std::max(in.CurrentLine(), 1);
    }
    if (member_->begin) member_->begin(root_, in);
  }
  void CharacterData(XmlInput& in, const std::string& text) override {
    if (member_ && member_->parse && !member_->parse(root_, text)) in.WarnUnreadable(text, member_->name);
  }
  void EndElement(XmlInput&, const char*) override { member_ = nullptr; }

 private:
  TreeMap& root_;
  const TreeMapMember* member_ = nullptr;
  int lines_[sizeof kMembers / sizeof kMembers[0]] = {};  // by member; 0 for one not met yet
};

// Serves the document root, whose one child is <TreeMap>.
class TreeMapHandler : public XmlHandler {
 public:
  TreeMapHandler(TreeMap& root, bool* found) : root_(root), found_(found) {}

  void StartElement(XmlInput& in, const char* name, const char**) override {
    if (found_) *found_ = true;
    if (std::strcmp(name, "TreeMap") != 0) {
      in.Error("Expecting TreeMap but got %s", name);
    } else if (first_line_ > 0) {
      in.Error("A second TreeMap element where one belongs (the first is on line %d); keep one", first_line_);
    } else {
      first_line_ = std::max(in.CurrentLine(), 1);
    }
    in.InstallHandler(new TreeMapMembersHandler(root_));
  }

 private:
  TreeMap& root_;
  bool* found_;
  int first_line_ = 0;
};

}  // namespace

void RootFormat<TreeMap>::BeginXml(TreeMap& root, XmlInput& in, bool* found) {
  in.InstallHandler(new TreeMapHandler(root, found));
}

TAMARAK_FILE_OPERATIONS(template, TreeMap)

}  // namespace tamarak
