// Searches running at the same time in several threads (each keeps its own working memory) give
// the same lists as one after the other.

#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "ComparaisonDots.h"
#include "support/CSceneSynthetique.h"
#include "RechercheDots.h"
#include "support/ReferenceCliquee.h"

namespace
{
// ViSP's own search first computes one expected list per scene on the main thread; four threads
// then run twenty searches each, and their lists are compared only after all have joined.
TEST(RechercherDotsSimilaires, DesFilsQuiCherchentEnMemeTemps)
{
  const unsigned char fond = 30, clair = 230;
  const vpDot2 reference =
    CreerReferenceCliquee(CSceneSynthetique(80, 80, fond).Disque(40, 40, 7, clair).Image(), 40, 40, true);
  std::vector<CSceneSynthetique> scenes;
  for (int k = 0; k < 4; ++k) {
    CSceneSynthetique s(200 + 40 * k, 150 + 30 * k, fond);
    // Centres stay 20 pixels or more from each border, and radii run from 5 to 8, so no disc is
    // cut.
    for (int i = 0; i < 6 + 3 * k; ++i)
      s.Disque(20 + (i * 37) % (160 + 40 * k), 20 + (i * 23) % (110 + 30 * k), 5 + (i + k) % 4, clair);
    scenes.push_back(s.Bruit(static_cast<uint32_t>(k + 1), 0.02));
  }
  std::vector<std::unique_ptr<std::list<vpDot2>>> attendus;
  for (const CSceneSynthetique& s : scenes)
    attendus.push_back(RechercherDotsSimilairesViSP(reference, false, s.Image()));

  // Sized before the threads start: each writes only its own slots, so no lock is needed.
  std::vector<std::unique_ptr<std::list<vpDot2>>> trouves(scenes.size() * 20);
  std::vector<std::thread> fils;
  for (size_t f = 0; f < scenes.size(); ++f)
    fils.emplace_back([&, f] {
      for (size_t r = 0; r < 20; ++r) {
        // Thread 1 at r = 2 searches scene 3 and fills slot 9; the frame size changes at every
        // search.
        const size_t k = (f + r) % scenes.size();
        trouves[r * scenes.size() + f] = RechercherDotsSimilaires(reference, false, scenes[k].Image());
      }
    });
  for (std::thread& t : fils) t.join();
  for (size_t f = 0; f < scenes.size(); ++f)
    for (size_t r = 0; r < 20; ++r)
      EXPECT_TRUE(MemesDots(*attendus[(f + r) % scenes.size()], *trouves[r * scenes.size() + f]))
        << "thread " << f << ", search " << r;
}
} // namespace
