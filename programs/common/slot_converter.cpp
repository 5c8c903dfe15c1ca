#include "slot_converter.h"

#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <stdexcept>

#include "console.h"
#include "document_backup.h"
#include "slot_choice.h"
#include "tamarak/files.h"

namespace {

std::string FileName(const char* format, int slot) {
  char name[32];
  std::snprintf(name, sizeof name, format, slot);
  return name;
}

// Passes the warnings about RPG_RT.ini on to standard error, counting them.
class CountingDiagnostics : public tamarak::DiagnosticSink {
 public:
  void Report(const tamarak::Diagnostic& diagnostic) override {
    ++count_;
    standard_error_.Report(diagnostic);
  }
  int count() const { return count_; }

 private:
  tamarak::StderrDiagnostics standard_error_;
  int count_ = 0;
};

Slot SlotOf(const SlotConverter& converter, int number) {
  Slot slot{FileName(converter.input_format, number), FileName(converter.output_format, number), ""};
  CountingDiagnostics warnings;
  slot.encoding = tamarak::GameEncoding(".", &warnings);
  slot.encoding_warned = warnings.count() > 0;
  slot.game_settings = tamarak::HasGameSettings(".");
  return slot;
}

// Runs one step; an exception becomes a failed result, so that whatever
// went wrong is reported like every other failure of that step. A size the
// library could not allocate is said as such; anything else is a fault of
// ours, shown with its own words for the bug report.
template <class Step>
tamarak::Result Attempt(const std::string& name, Step step) {
  const std::string unexpected = name + " could not be converted: an unexpected error stopped the conversion";
  const std::string no_memory = "There was not enough memory to convert " + name + ".\n";
  try {
    return step();
  } catch (const std::bad_alloc&) {
    return Failed(tamarak::Status::kTooLarge, no_memory);
  } catch (const std::length_error&) {
    return Failed(tamarak::Status::kTooLarge, no_memory);
  } catch (const std::exception& error) {
    return Failed(tamarak::Status::kDamaged, unexpected + " (" + error.what() + ").\n");
  } catch (...) {
    return Failed(tamarak::Status::kDamaged, unexpected + ".\n");
  }
}

int Convert(int argc, char** argv, const SlotConverter& converter) {
  std::printf("Tamarak Project\n");
  std::printf("%s", converter.banner);
  SlotChoice choice = ChooseSlot(argc, argv, converter.usage);
  if (choice.usage_shown) return kExitConverted;
  if (choice.slot == 0) return kExitFailed;
  const int number = choice.slot;

  // What the library reports goes to standard error while it works; the
  // banner must come first there too when both are sent to one log file.
  std::fflush(stdout);
  Slot slot = SlotOf(converter, number);
  auto save = std::make_unique<tamarak::Save>();
  tamarak::Result loaded = Attempt(slot.input, [&] { return converter.load(slot, *save); });
  if (!loaded) {
    ReportFailure("Loading Save %s failed!\n", slot.input, loaded.message);
    return kExitFailed;
  }
  DocumentBackup kept = NamesDocument(slot.output) ? KeepEditedDocument(slot.input, slot.output, *save, slot.encoding)
                                                   : DocumentBackup();
  if (!kept.warning.empty()) Warn(kept.warning);
  tamarak::Result saved = kept.ok ? Attempt(slot.output, [&] { return converter.save(slot, *save); })
                                  : Failed(tamarak::Status::kCannotWrite, kept.reason);
  if (!saved) {
    ReportFailure("Saving Save %s failed!\n", slot.output, saved.message);
    return kExitFailed;
  }
  std::printf("Wrote Save to %s, enjoy!\n", slot.output.c_str());
  return kExitConverted;
}

}  // namespace

tamarak::Result Failed(tamarak::Status status, const std::string& message) {
  tamarak::Result result;
  result.status = status;
  result.message = message;
  return result;
}

int RunSlotConverter(int argc, char** argv, const SlotConverter& converter) {
  // The steps catch their own exceptions; this is for the rest (the
  // console, the slot's names), so that no exception ends the program
  // without a word and with the status of a crash.
  try {
    return Convert(argc, argv, converter);
  } catch (const std::exception& error) {
    ReportFailure("Tamarak failed: %s\n", error.what(), "");
  } catch (...) {
    ReportFailure("Tamarak failed: %s\n", "an unexpected error", "");
  }
  return kExitFailed;
}
