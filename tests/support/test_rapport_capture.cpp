// A program that races while its output is captured: ThreadSanitizer's report reaches its standard
// error instead of vanishing into the capture.
#include "support/ProcessusEnfant.h"

#include <gtest/gtest.h>

TEST(CaptureSousThreadSanitizer, UneCourseDurantUneCaptureMontreSonRapport)
{
  const CResultatEnfant resultat = ExecuterProgramme({LEGDRIVE_TEST_RACE_PROGRAM}, {});
  EXPECT_NE(resultat.mStatut, 0);
  EXPECT_NE(resultat.mErreurs.find("WARNING: ThreadSanitizer: data race"), std::string::npos) << resultat.mErreurs;
  EXPECT_NE(resultat.mErreurs.find("Ecrire"), std::string::npos) << "the report names the racing function";
}
