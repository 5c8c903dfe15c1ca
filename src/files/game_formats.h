// The binary bodies of the game's own files: its database, its maps and its
// map tree, as RootFormat specialisations for the generic file operations.
#pragma once

#include "files/root_format.h"
#include "tables/table_records.h"

namespace tamarak {

template <>
struct RootFormat<Database> {
  static void ReadBody(Database& root, LcfInputStream& stream);
  static void WriteBody(const Database& root, LcfOutputStream& stream, const Options& options);
};

template <>
struct RootFormat<Map> {
  static void ReadBody(Map& root, LcfInputStream& stream);
  static void WriteBody(const Map& root, LcfOutputStream& stream, const Options& options);
};

template <>
struct RootFormat<TreeMap> {
  static void ReadBody(TreeMap& root, LcfInputStream& stream);
  static void WriteBody(const TreeMap& root, LcfOutputStream& stream, const Options& options);
};

}  // namespace tamarak
