// gettext's own tools, which the tests take as the reference for what a PO
// file is: run on a file of a scratch folder, their output returned.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "run_program.h"

namespace test {

// The tool's full path, or "" when gettext is not installed. CI installs it
// on every system that runs the tests natively; a cross-built suite run
// under an emulator has no gettext for that system.
inline std::string GettextTool(const std::string& name) {
  for (const char* folder : {"/usr/bin/", "/usr/local/bin/"}) {
    std::string tool = folder + name;
#ifdef _WIN32
    // Under an emulator the host's own tools are seen too, but cannot run.
    tool += ".exe";
#endif
    std::error_code missing;
    if (std::filesystem::exists(tool, missing)) return tool;
  }
  return "";
}

#ifdef _WIN32
#define TAMARAK_REQUIRE_GETTEXT(name)                                                  \
  if (test::GettextTool(name).empty()) GTEST_SKIP() << "gettext's " << name << " is not installed"
#else
#define TAMARAK_REQUIRE_GETTEXT(name) \
  ASSERT_FALSE(test::GettextTool(name).empty()) << "install gettext: " << name << " is its reference tool"
#endif

inline ProgramRun RunGettext(const std::string& tool, const std::string& arguments, const std::string& folder) {
  return RunProgram(GettextTool(tool), ShellWords(arguments), folder, "");
}

}  // namespace test
