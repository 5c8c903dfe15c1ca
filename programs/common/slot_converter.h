// The steps both converter programs share: choose the slot, load, save,
// report, and the exit status that tells a script or batch file how it went.
#pragma once

#include <string>

#include "tamarak/code_page.h"
#include "tamarak/result.h"
#include "tamarak/rpg_save.h"

// Exit statuses: the conversion was done (or the usage asked for was
// shown), or it was not (any reason).
constexpr int kExitConverted = 0;
constexpr int kExitFailed = 1;

// One conversion's files, named for its slot, and the game's code page.
struct Slot {
  std::string input;     // "Save03.xml" for packsave
  std::string output;    // "Save03.lsd" for packsave
  tamarak::CodePage encoding;  // from RPG_RT.ini
  // Whether RPG_RT.ini has an Encoding key that could not be used; a
  // warning said so, and which code page is used instead.
  bool encoding_warned = false;
  // Whether the folder has an RPG_RT.ini at all; without one, the code
  // page a document records is taken as the game's.
  bool game_settings = false;
};

// A failed result with its status and message (whole lines).
tamarak::Result Failed(tamarak::Status status, const std::string& message);

struct SlotConverter {
  const char* banner;         // the program's own banner line
  const char* usage;          // the answer to --help
  const char* input_format;   // "Save%02d.lsd" or "Save%02d.xml"
  const char* output_format;
  // Reads the input into `save`. A failure is reported as a failed load
  // and nothing is written. The input may settle the slot's code page
  // (packsave's document, where RPG_RT.ini names none).
  tamarak::Result (*load)(Slot& slot, tamarak::Save& save);
  // Writes `save` as the output; the old output stays on failure. The save
  // is the program's own, so the step may change it (packsave stamps it).
  tamarak::Result (*save)(const Slot& slot, tamarak::Save& save);
};

// Runs one conversion and gives the program's exit status. No exception
// leaves it: each one becomes the failure report of its step.
int RunSlotConverter(int argc, char** argv, const SlotConverter& converter);
