// A program that races while its output is captured: ThreadSanitizer's report reaches its standard
// error instead of vanishing into the capture.
#include "support/ProcessusEnfant.h"

#include <gtest/gtest.h>

TEST(CaptureSousThreadSanitizer, UneCourseDurantUneCaptureMontreSonRapport) {
  const CResultatEnfant result = ExecuterProgramme({LEGDRIVE_TEST_RACE_PROGRAM}, {});
  EXPECT_NE(result.mStatut, 0);
  EXPECT_NE(result.mErreurs.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << result.mErreurs;
  EXPECT_NE(result.mErreurs.find("Write"), std::string::npos) << "the report names the racing function";
}
