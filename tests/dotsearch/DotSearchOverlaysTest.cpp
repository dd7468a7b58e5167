// The search's overlays in a real window (an X server of its own, Xvfb): with the graphics switch
// on, the search rectangle and the outline of every dot found; with it off, nothing.

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <visp3/gui/vpDisplayX.h>

#include "DotScenes.h"
#include "DotSearch.h"

namespace
{
// An Xvfb server for the test, on a display number it picks itself; DISPLAY points at it.
class CServeurX
{
public:
  CServeurX()
  {
    int tube[2];
    if (pipe(tube) != 0)
      return;
    mPid = fork();
    if (mPid == 0) {
      close(tube[0]);
      const int nul = open("/dev/null", O_WRONLY);
      dup2(nul, STDERR_FILENO);
      const std::string fd = std::to_string(tube[1]);
      // -noreset: otherwise the server resets when the first window closes and drops the next one.
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "800x600x24", "-nolisten", "tcp",
             "-noreset", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(tube[1]);
    // Xvfb writes its display number once it accepts clients (or closes the pipe when it fails),
    // then a newline in a second write: closing the pipe before that newline makes Xvfb quit.
    std::string numero;
    char c = 0;
    while (mPid > 0 && read(tube[0], &c, 1) == 1 && c != '\n')
      numero += c;
    close(tube[0]);
    if (!numero.empty() && c == '\n') {
      mDisplay = ":" + numero;
      setenv("DISPLAY", mDisplay.c_str(), 1);
    }
  }
  ~CServeurX()
  {
    // Xvfb can lose a SIGTERM that arrives just before it sleeps: ask every second, kill after ten.
    for (int centiemes = 0; mPid > 0 && centiemes < 1000; ++centiemes) {
      if (centiemes % 100 == 0)
        kill(mPid, SIGTERM);
      if (waitpid(mPid, nullptr, WNOHANG) == mPid)
        mPid = -1;
      else
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (mPid > 0) {
      kill(mPid, SIGKILL);
      waitpid(mPid, nullptr, 0);
    }
  }
  CServeurX(const CServeurX&) = delete;
  CServeurX& operator=(const CServeurX&) = delete;
  bool Pret() const { return !mDisplay.empty(); }

private:
  pid_t mPid = -1;
  std::string mDisplay;
};

const unsigned char kFond = 30, kClair = 230;

bool Est(const vpRGBa& p, const vpColor& c) { return p.R == c.R && p.G == c.G && p.B == c.B; }

// What the window shows after one search on the frame, drawn over the frame and flushed.
vpImage<vpRGBa> Fenetre(vpImage<unsigned char>& I, const vpDot2& reference, bool graphics,
                        std::unique_ptr<std::list<vpDot2>>& dots)
{
  vpDisplayX display(I, 0, 0, "dots");
  vpDisplay::display(I);
  dots = RechercherDotsSimilaires(reference, graphics, I);
  vpDisplay::flush(I);
  vpImage<vpRGBa> vue;
  vpDisplay::getImage(I, vue);
  return vue;
}

TEST(RechercherDotsSimilaires, DrawsItsOverlaysWhenGraphicsAreOn)
{
  const CServeurX serveur;
  ASSERT_TRUE(serveur.Pret()) << "Xvfb did not start";
  vpImage<unsigned char> I = CScene(240, 180, kFond).Disque(60, 60, 8, kClair).Disque(170, 110, 8, kClair).Image();
  const vpDot2 reference = ReferenceCliquee(I, 60, 60);

  std::unique_ptr<std::list<vpDot2>> dots;
  const vpImage<vpRGBa> avec = Fenetre(I, reference, true, dots);
  ASSERT_EQ(dots->size(), 2u);
  for (unsigned u = 0; u < I.getWidth(); ++u)
    EXPECT_TRUE(Est(avec[0][u], vpColor::blue)) << "search rectangle, column " << u;
  for (unsigned v = 0; v < I.getHeight(); ++v)
    EXPECT_TRUE(Est(avec[v][0], vpColor::blue)) << "search rectangle, row " << v;
  for (const vpDot2& dot : *dots)
    for (const vpImagePoint& p : dot.getEdges())
      EXPECT_TRUE(Est(avec[static_cast<unsigned>(p.get_v())][static_cast<unsigned>(p.get_u())], vpColor::red))
        << "outline point " << p;

  const vpImage<vpRGBa> sans = Fenetre(I, reference, false, dots);
  ASSERT_EQ(dots->size(), 2u);
  for (unsigned i = 0; i < sans.getSize(); ++i)
    ASSERT_TRUE(sans.bitmap[i].R == sans.bitmap[i].G && sans.bitmap[i].G == sans.bitmap[i].B)
      << "coloured pixel " << i << " with graphics off";
}
} // namespace
