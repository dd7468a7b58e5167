// The output capture the tests and the benchmarks share: every way of writing, from every thread,
// read while it runs and after; captures inside captures; the benchmarks' counted pipe.
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include <unistd.h>

#include <gtest/gtest.h>

#include "CCaptureSorties.h"

namespace
{
// Writes one marked line through each of four routes: C stdio and C++ streams on the output, then
// stdio and a raw write on the error stream. The marks let a test tell the threads apart.
void EcrireDeToutesLesFacons(const std::string& marque)
{
  std::printf("printf %s\n", marque.c_str());
  std::cout << "cout " << marque << std::endl;
  std::fprintf(stderr, "stderr %s\n", marque.c_str());
  const std::string brut = "write " + marque + "\n";
  // The raw write goes past stdio's buffers, so only a capture made at descriptor level can see
  // it.
  EXPECT_EQ(write(STDERR_FILENO, brut.data(), brut.size()), static_cast<ssize_t>(brut.size()));
}

TEST(CaptureSorties, AttrapeChaqueFaconDEcrireDepuisChaqueThreadPendantEtApres)
{
  CCaptureSorties capture;
  EcrireDeToutesLesFacons("principal");
  // Read while the capture still runs: the printf line must be there although nothing here flushed
  // it explicitly after the capture began, apart from std::endl on cout.
  EXPECT_EQ(capture.LireSortie(), "printf principal\ncout principal\n");
  std::thread autre(EcrireDeToutesLesFacons, "autre");
  autre.join();
  // The second thread is joined before the capture stops, so its four lines must all be in; the
  // line printed next must be absent from the text read below.
  capture.Arreter();
  std::printf("after the capture\n");
  std::fflush(stdout);
  EXPECT_EQ(capture.LireSortie(), "printf principal\ncout principal\nprintf autre\ncout autre\n");
  // stderr is unbuffered by default, so its line comes before the raw write that follows it.
  EXPECT_EQ(capture.LireErreurs(), "stderr principal\nwrite principal\nstderr autre\nwrite autre\n");
}

TEST(CaptureSorties, UneCaptureDansUneAutrePrendSeulementCeQuiEstEcritPendantElle)
{
  CCaptureSorties exterieure;
  std::printf("before\n");
  {
    CCaptureSorties interieure;
    std::printf("inside\n");
    std::fprintf(stderr, "inside\n");
    EXPECT_EQ(interieure.LireSortie(), "inside\n");
    EXPECT_EQ(interieure.LireErreurs(), "inside\n");
  }
  std::printf("after\n");
  // The inner capture ended with its block and must have handed the streams back to the outer one,
  // which therefore holds "after" but not "inside".
  EXPECT_EQ(exterieure.LireSortie(), "before\nafter\n");
  EXPECT_EQ(exterieure.LireErreurs(), "");
}

TEST(CaptureSorties, LeTubeCompteLesDeuxFluxEtNeGardeRien)
{
  const std::string ligne(1000, 'x');
  CCaptureSorties tube(CDestinationSorties::Tube);
  // 200 lines of 1001 bytes make 200200 bytes, more than a Linux pipe holds by default, so the
  // writes can finish only if the pipe is drained meanwhile.
  for (int i = 0; i < 100; ++i) {
    std::printf("%s\n", ligne.c_str());
    std::fprintf(stderr, "%s\n", ligne.c_str());
  }
  tube.Arreter();
  // The extra byte per line is its line end; both streams go into one count.
  EXPECT_EQ(tube.LireOctetsLus(), 200u * (ligne.size() + 1));
  EXPECT_EQ(tube.LireSortie(), "");
  EXPECT_NE(tube.LireSortieOrigine(), nullptr);
}

TEST(CaptureSorties, AppelerEnCapturantDonneLeResultatEtLesSorties)
{
  // The callable's return value must come back along with the text of both streams.
  const auto appel = AppelerEnCapturant([] {
    std::printf("out\n");
    std::fprintf(stderr, "err\n");
    return 42;
  });
  EXPECT_EQ(appel.resultat, 42);
  EXPECT_EQ(appel.sortie, "out\n");
  EXPECT_EQ(appel.erreurs, "err\n");
}
} // namespace
