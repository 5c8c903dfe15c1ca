// The file formats of the game itself: its database, its maps and its map
// tree, as RootFormat specialisations for the generic file operations.
#pragma once

#include "files/root_format.h"
#include "tables/table_records.h"

namespace tamarak {

template <>
struct RootFormat<Database> {
  static constexpr FileKind kind = FileKind::kDatabase;
  static constexpr const char* header = "LcfDataBase";
  static constexpr const char* document_root = "LDB";
  static constexpr const char* missing = "Couldn't find %s database file.\n";
  static constexpr const char* wrong_kind = "%s is not a valid database file.\n";
  static constexpr const char* no_record = "%s holds no Database element.\n";
  static void ReadBody(Database& root, LcfInputStream& stream);
  static void WriteBody(const Database& root, LcfOutputStream& stream, const Options& options);
  static void WriteXml(const Database& root, XmlOutput& out);
  static void BeginXml(Database& root, XmlInput& in, bool* found);
};

template <>
struct RootFormat<Map> {
  static constexpr FileKind kind = FileKind::kMap;
  static constexpr const char* header = "LcfMapUnit";
  static constexpr const char* document_root = "LMU";
  static constexpr const char* missing = "Couldn't find %s map file.\n";
  static constexpr const char* wrong_kind = "%s is not a valid map file.\n";
  static constexpr const char* no_record = "%s holds no Map element.\n";
  static void ReadBody(Map& root, LcfInputStream& stream);
  static void WriteBody(const Map& root, LcfOutputStream& stream, const Options& options);
  static void WriteXml(const Map& root, XmlOutput& out);
  static void BeginXml(Map& root, XmlInput& in, bool* found);
};

template <>
struct RootFormat<TreeMap> {
  static constexpr FileKind kind = FileKind::kMapTree;
  static constexpr const char* header = "LcfMapTree";
  static constexpr const char* document_root = "LMT";
  static constexpr const char* missing = "Couldn't find %s map tree file.\n";
  static constexpr const char* wrong_kind = "%s is not a valid map tree file.\n";
  static constexpr const char* no_record = "%s holds no TreeMap element.\n";
  static void ReadBody(TreeMap& root, LcfInputStream& stream);
  static void WriteBody(const TreeMap& root, LcfOutputStream& stream, const Options& options);
  static void WriteXml(const TreeMap& root, XmlOutput& out);
  static void BeginXml(TreeMap& root, XmlInput& in, bool* found);
};

}  // namespace tamarak
