// The steps both converter programs share: choose the slot, load, save,
// report.
#pragma once

#include <memory>
#include <string>

#include "tamarak/lsd_file.h"

struct SlotConverter {
  const char* banner;         // the program's own banner line
  const char* input_format;   // "Save%02d.lsd" or "Save%02d.xml"
  const char* output_format;
  // Empty on failure.
  std::unique_ptr<tamarak::Save> (*load)(const std::string& filename);
  bool (*save)(const std::string& filename, tamarak::Save& save);
};

// Runs one conversion; the program's exit status (always 0).
int RunSlotConverter(int argc, char** argv, const SlotConverter& converter);
