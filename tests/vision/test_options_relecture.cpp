// The command line of talvex-replay.
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "COptionsRelecture.h"

namespace
{
// Runs the parser as main would, with the program's name in front so that the first real argument
// has index 1.
COptionsRelecture Analyser(std::vector<std::string> arguments)
{
  arguments.insert(arguments.begin(), "talvex-replay");
  std::vector<const char*> argv;
  // The pointers refer to the strings in arguments, so nothing may be added to that vector after
  // this loop. No null pointer ends the list, which leaves the count as its only bound.
  for (const std::string& a : arguments) {
    argv.push_back(a.c_str());
  }
  return AnalyserOptions(static_cast<int>(argv.size()), argv.data());
}

// Covers both ways to give a value, after a space and after "=". The rates 7.5, 30 and 2.5 are
// exact in binary, so they can be compared with EXPECT_EQ.
TEST(OptionsRelecture, ValeursParDefautEtChaqueOption)
{
  const COptionsRelecture parDefaut = Analyser({"dir/image.%04d.pgm"});
  EXPECT_EQ(parDefaut.motif, "dir/image.%04d.pgm");
  EXPECT_EQ(parDefaut.imagesParSeconde, 7.5);
  EXPECT_FALSE(parDefaut.boucler);
  EXPECT_TRUE(parDefaut.capture.empty());
  EXPECT_FALSE(parDefaut.aide);

  const COptionsRelecture toutes = Analyser({"--fps", "30", "--loop", "--screenshot=shot.png", "film.avi"});
  EXPECT_EQ(toutes.motif, "film.avi");
  EXPECT_EQ(toutes.imagesParSeconde, 30);
  EXPECT_TRUE(toutes.boucler);
  EXPECT_EQ(toutes.capture, "shot.png");

  EXPECT_EQ(Analyser({"--fps=2.5", "x.%d.png"}).imagesParSeconde, 2.5);
  // After "--" a leading dash no longer marks an option, so the name is taken as the pattern.
  EXPECT_EQ(Analyser({"--", "-odd-name.avi"}).motif, "-odd-name.avi");
  // Help is accepted without a pattern, although a command line without one is otherwise refused.
  EXPECT_TRUE(Analyser({"--help"}).aide);
}

struct CCasRefuse
{
  std::vector<std::string> arguments;
  const char* raison;
};

// The command line, as written after the program's name.
void PrintTo(const CCasRefuse& cas, std::ostream* flux)
{
  *flux << "talvex-replay";
  for (const std::string& argument : cas.arguments) {
    *flux << " " << (argument.empty() ? "''" : argument);
  }
}

class OptionsRefusees : public testing::TestWithParam<CCasRefuse>
{
};

// Each command line must throw CErreurOptions with exactly the expected text, which does not
// include the program's name.
TEST_P(OptionsRefusees, DisentPourquoi)
{
  try {
    Analyser(GetParam().arguments);
    // Reached only when the parser throws nothing; without it, an accepted command line would pass
    // the test.
    ADD_FAILURE() << "accepted";
  } catch (const CErreurOptions& e) {
    EXPECT_EQ(std::string(e.what()), GetParam().raison);
  }
}

// For "7.5x" the whole value must be a number, not just its start, and "inf" is refused although
// it reads as a positive floating-point value. The message quotes the value as typed, whichever
// form gave it.
INSTANTIATE_TEST_SUITE_P(
  Cas, OptionsRefusees,
  testing::Values(CCasRefuse{{}, "no PATTERN given"}, CCasRefuse{{"--loop"}, "no PATTERN given"},
                  CCasRefuse{{"--verbose", "a.avi"}, "unknown option --verbose"},
                  CCasRefuse{{"a.avi", "b.avi"}, "one PATTERN only (got 'a.avi' and 'b.avi')"},
                  CCasRefuse{{"a.avi", "--fps"}, "--fps needs a value"},
                  CCasRefuse{{"--fps", "0", "a.avi"}, "--fps needs a positive number of frames per second, not '0'"},
                  CCasRefuse{{"--fps", "-3", "a.avi"}, "--fps needs a positive number of frames per second, not '-3'"},
                  CCasRefuse{{"--fps", "7.5x", "a.avi"},
                             "--fps needs a positive number of frames per second, not '7.5x'"},
                  CCasRefuse{{"--fps=inf", "a.avi"}, "--fps needs a positive number of frames per second, not 'inf'"},
                  CCasRefuse{{"--screenshot=", "a.avi"}, "--screenshot needs a file name"}));
} // namespace
