// Runs the two converter programs as a user runs them: in the game's
// folder, with a slot on the command line or typed at the prompt.
//
// Standard input comes from a file. What the program left unread of it
// shows whether it waited: a run that waits for a key consumes exactly one
// character and a run that does not wait consumes nothing.
#pragma once

#include <map>

#include "run_program.h"
#include "tamarak/files.h"
#include "tables/table_records.h"
#include "test_support.h"

namespace test {

const char kPackBanner[] = "Tamarak Project\nXML to LSD-Converter\n\n";
const char kUnpackBanner[] = "Tamarak Project\nLSD to XML-Converter\n\n";
const char kPrompt[] = "Input Savegame ID (1-15): ";
// packsave's trace for a save in which no top-level field is at its default;
// it ends its last line.
const char kFullTrace[] =
    "\ntitle\nsystem\nscreen\npictures\nparty_location\nboat_location\nship_location\nairship_location\nactors"
    "\ninventory\ntargets\nmap_info\nunknown_70\nevents\ncommon_events\n";
// What the slot programs print before they wait for a key after a failure.
const char kKeyPrompt[] = "Press Enter to exit.\n";

using Outcome = ProgramRun;

// Whether this binary runs under AddressSanitizer or ThreadSanitizer, which
// reserve terabytes of address space, so that no limit on it can be set
// for the programs.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitizerReservesAddressSpace = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
constexpr bool kSanitizerReservesAddressSpace = true;
#else
constexpr bool kSanitizerReservesAddressSpace = false;
#endif
#else
constexpr bool kSanitizerReservesAddressSpace = false;
#endif

// "Save05" for slot 5.
inline std::string SlotName(int slot) {
  char name[16];
  std::snprintf(name, sizeof name, "Save%02d", slot);
  return name;
}

class ProgramsTest : public ::testing::Test {
 protected:
  // Runs `program` in the game folder with the shell words `args`.
  Outcome Execute(const char* program, const std::string& args, const std::string& input) {
    return RunProgram(program, ShellWords(args), game_.path(), input);
  }
  Outcome Pack(const std::string& args, const std::string& input = "") {
    return Execute(TAMARAK_PACKSAVE, args, input);
  }
  Outcome Unpack(const std::string& args, const std::string& input = "") {
    return Execute(TAMARAK_UNPACKSAVE, args, input);
  }

  // The game folder's files and their contents (a folder reads as empty).
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(game_.path()))
      files[entry.path().filename().string()] = ReadFile(entry.path().string());
    return files;
  }

  // The save as the game folder's file, in the default code page.
  void PutDocument(const std::string& name, const tamarak::Save& save = SampleSave()) {
    ASSERT_TRUE(tamarak::SaveDocument(game_.File(name), save));
  }
  void PutBinary(const std::string& name, const tamarak::Save& save = SampleSave()) {
    ASSERT_TRUE(tamarak::SaveBinary(game_.File(name), save));
  }
  void PutFile(const std::string& name, const std::string& bytes) { WriteFile(game_.File(name), bytes); }

  ScratchDir game_;  // the current folder, as for the programs
};

}  // namespace test
