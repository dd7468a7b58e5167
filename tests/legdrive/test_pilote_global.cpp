// A program whose CGoughArt is a global ends cleanly under the virtual driver, linked or preloaded:
// the driver is still there when the object closes its cards after main.
#include "support/ProcessusEnfant.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{

TEST(PiloteGlobal, SeTermineProprementApresMain)
{
  struct CCas
  {
    const char* mNom;
    std::vector<std::string> mEnvironnement;
    const char* mProgramme;
  } cas[] = {
    {"linked driver", {}, LEGDRIVE_TEST_GLOBAL_LINKED},
#ifdef LEGDRIVE_TEST_PRELOAD
    {"preloaded driver", {"LD_PRELOAD=" LEGDRIVE_TEST_PRELOAD}, LEGDRIVE_TEST_GLOBAL_PRELOADED},
#endif
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.mNom);
    const CResultatEnfant enfant = ExecuterProgramme({c.mProgramme}, c.mEnvironnement);
    EXPECT_EQ(enfant.mSignal, 0);
    EXPECT_EQ(enfant.mStatut, 0);
    EXPECT_EQ(enfant.mErreurs, "");
  }
}

} // namespace
