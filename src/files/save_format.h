// The binary body of saves, SaveNN.lsd: after the header "LcfSaveData", the
// root record Save running to the end of the file.
#pragma once

#include "files/root_format.h"
#include "tables/table_records.h"

namespace tamarak {

template <>
struct RootFormat<Save> {
  static void ReadBody(Save& save, LcfInputStream& stream) {
    StructInfo<Save>::ReadRootRecord(save, stream);
    // The root record runs to the end of the file; a 0 in its place with
    // data behind it would silently drop that data.
    if (stream.Remaining() > 0) throw LcfError("chunk id 0 with data behind it");
  }

  // The root record runs to the end of the file: no terminating 0. The
  // stamp goes into a copy, so the caller's record stays as it was.
  static void WriteBody(const Save& save, LcfOutputStream& stream, const Options& options) {
    const FieldTrace printed = options.trace && !options.trace_field ? FieldTrace(&PrintFieldTrace) : nullptr;
    const FieldTrace* trace = options.trace_field ? &options.trace_field : printed ? &printed : nullptr;
    if (!options.stamp) return StructInfo<Save>::WriteFields(save, stream, trace);
    Save stamped = save;
    stamped.title.timestamp = SaveTimestamp();
    StructInfo<Save>::WriteFields(stamped, stream, trace);
  }
};

}  // namespace tamarak
