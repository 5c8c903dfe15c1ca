// The writer makes a plan for each record type on its first document and
// keeps it. Memory running out while a plan is made fails that document
// alone: no later document finds a plan half made and leaves out fields.
#include <gtest/gtest.h>

#include <string>

#include "run_program.h"
#include "test_support.h"

#ifdef TAMARAK_PLANS_OUT_OF_MEMORY
TEST(WritePlans, MemoryRunningOutWhileAPlanIsMadeSpoilsNoLaterDocument) {
  test::ScratchDir dir(false);
  int failed_first = 0;
  for (int allocation = 0; allocation <= 3000; allocation += 50) {
    SCOPED_TRACE("memory runs out at allocation " + std::to_string(allocation));
    const test::ProgramRun run =
        test::RunProgram(TAMARAK_PLANS_OUT_OF_MEMORY, {std::to_string(allocation)}, dir.path(), "");
    if (run.status == 3) break;  // the first document needed fewer allocations
    EXPECT_EQ(run.status, 0) << run.err;
    ++failed_first;
  }
  // The first documents of most of these runs failed while plans were
  // made: far more allocations go into the plans than into the rest.
  EXPECT_GE(failed_first, 5);
}
#endif
