// A program that races while its output is captured: ThreadSanitizer's report reaches its standard
// error instead of vanishing into the capture.
#include "support/Child.h"

#include <gtest/gtest.h>

TEST(CaptureUnderThreadSanitizer, ARaceDuringACaptureShowsItsReport) {
  const CChildResult result = RunProgram({LEGDRIVE_TEST_RACE_PROGRAM}, {});
  EXPECT_NE(result.status, 0);
  EXPECT_NE(result.err.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << result.err;
  EXPECT_NE(result.err.find("Write"), std::string::npos) << "the report names the racing function";
}
