// A fault in any thread of a Windows program ends it with a status that is
// not 0 and a message, never with the status the system's debugger picks
// (which was 0) and silence. Elsewhere the system reports the signal.
#ifdef _WIN32
#include <gtest/gtest.h>

#include "run_program.h"
#include "test_support.h"

namespace {

TEST(FaultReport, AFaultInAWorkerThreadEndsTheProgramWithStatusThreeAndAMessage) {
  test::ScratchDir folder(false);
  test::ProgramRun run = test::RunProgram(TAMARAK_FAULTING, {}, folder.path(), "");
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.out, "started\n");
  EXPECT_NE(run.err.find("faulting_program stopped on an internal fault (exception 0x"), std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("was left as it was"), std::string::npos) << run.err;
}

}  // namespace
#endif
