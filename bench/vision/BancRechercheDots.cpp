// Times the whole-image dot search, scene by scene: ViSP's own search and ours on the same frame,
// one after the other, frame after frame in one process, and one plain read of the frame (the
// floor). The program built with the project's allocator is run as well, and one table compares
// the two allocators.
//
//   bench_dotsearch [--pas N] [--tailles 384x288,640x480,...]
//   bench_dotsearch --brut ...      one line of numbers per scene and size (what the table is built from)
//   bench_dotsearch --seul visp|nous --taille WxH [--pas N]   only that search on the footage (for callgrind)
//   bench_dotsearch --seul visp|nous --scene TEXT [--fois N]  only that search on the scenes whose
//                                                              name holds TEXT, N times (for perf)

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <visp3/core/vpImageTools.h>
#include <visp3/io/vpImageIo.h>

#include "RechercheDots.h"
#include "support/CSceneSynthetique.h"
#include "support/Constantes.h"
#include "support/ImagesFilm.h"
#include "support/ImagesViSP.h"
#include "support/ReferenceCliquee.h"

// POSIX leaves this declaration to the program. MesurerAvecAllocateur hands it to posix_spawn, so
// the other program runs in the same environment as this one.
extern char** environ;

namespace
{
const std::string kDossier = std::string(kDossierImagesViSP) + "/";

using CMontre = std::chrono::steady_clock;
// Time from a to b in fractional milliseconds; a must be the earlier reading, or the result is
// negative.
double Millisecondes(CMontre::time_point a, CMontre::time_point b)
{
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// Width comes first here, as in the WxH text, whereas vpImage's constructor takes the height
// first: the two must be swapped when an image is made.
struct CTaille
{
  unsigned mLargeur, mHauteur;
};

// A size written WxH, each side 1 to 8192 in plain decimal digits; nothing else is accepted.
bool LireTaille(const std::string& texte, CTaille& t)
{
  // Splits at the first x only. In "640x480x2" the second part is "480x2", which the digits check
  // then refuses.
  const size_t x = texte.find('x');
  if (x == std::string::npos) return false;
  const auto cote = [](const std::string& s, unsigned& n) {
    // The four-character limit and the digits check come before the conversion, so std::stoul can
    // neither throw nor overflow. Refusing a leading 0 also rules out a side of zero.
    if (s.empty() || s.size() > 4 || s[0] == '0' || s.find_first_not_of("0123456789") != std::string::npos)
      return false;
    n = static_cast<unsigned>(std::stoul(s));
    return n <= 8192;
  };
  // The height is read only if the width was good, so t may be half filled when this returns
  // false.
  return cote(texte.substr(0, x), t.mLargeur) && cote(texte.substr(x + 1), t.mHauteur);
}

// Reads the comma-separated sizes, and ends the program with status 2 at the first bad one. The
// list returned holds at least one size, which main relies on when it takes front().
std::vector<CTaille> LireTailles(const std::string& texte)
{
  std::vector<CTaille> tailles;
  size_t debut = 0;
  for (;;) {
    // An empty element, as after the comma ending "640x480,", goes through LireTaille like the
    // others and is refused there.
    const size_t virgule = texte.find(',', debut);
    const std::string element = texte.substr(debut, virgule == std::string::npos ? std::string::npos : virgule - debut);
    CTaille t{};
    if (!LireTaille(element, t)) {
      std::fprintf(stderr, "bench_dotsearch: bad size \"%s\" (expected WxH, sides 1 to 8192)\n", element.c_str());
      std::exit(2);
    }
    tailles.push_back(t);
    if (virgule == std::string::npos) return tailles;
    debut = virgule + 1;
  }
}

bool Lire(const std::string& nom, vpImage<unsigned char>& I)
{
  // A file that is absent gives false rather than an error, which lets ImagesViSP skip it.
  return LireImageSiPresente(kDossier + nom, I);
}

// Brings a frame to the size asked for. At the footage's own size the pixels are returned as they
// are, with no interpolation.
vpImage<unsigned char> Redimensionner(const vpImage<unsigned char>& source, const CTaille& t)
{
  if (source.getWidth() == t.mLargeur && source.getHeight() == t.mHauteur) return source;
  vpImage<unsigned char> I;
  vpImageTools::resize(source, I, t.mLargeur, t.mHauteur, vpImageTools::INTERPOLATION_LINEAR);
  return I;
}

// The reference dot as the operator sets it up, clicked at (u, v).
vpDot2 Cliquer(const vpImage<unsigned char>& I, double u, double v)
{
  return CreerReferenceCliquee(I, u, v, true);
}

// The reference of a bright disc of the given radius on a dark frame.
vpDot2 ReferenceDisque(double rayon)
{
  return Cliquer(CSceneSynthetique(120, 120, 30).Disque(60, 60, rayon, 230).Image(), 60, 60);
}

// One row of the table before it is measured: the frames, and the reference dot whose likes are
// searched for in each. A scene may have no frames; Mesurer then gives it zero times.
struct CSceneBanc
{
  std::string mNom;
  CTaille mTaille;
  vpDot2 mReference;
  std::vector<vpImage<unsigned char>> mImages;
};

// Takes images 1, 1 + pas, 1 + 2 * pas and so on, up to the first that is absent: with a step of
// 10, images 1, 11, 21. The step must not be 0, or the same image would be loaded without end;
// main's lireNombre refuses it.
CSceneBanc CreerSceneFilm(unsigned pas, const CTaille& t)
{
  CSceneBanc s{"footage", t, {}, {}};
  vpImage<unsigned char> source;
  for (int i = 1;; i += static_cast<int>(pas)) {
    if (!LireImageSiPresente(ConstruireCheminImage(i), source)) break;
    s.mImages.push_back(Redimensionner(source, t));
  }
  // The click is given for footage 384 pixels wide, so it is scaled with the frame: at 1280 wide,
  // both coordinates are multiplied by 3.33. Without a first frame there is nothing to click on,
  // and the reference stays a default one.
  if (!s.mImages.empty())
    s.mReference = Cliquer(s.mImages.front(), kClicU * t.mLargeur / 384.0, kClicV * t.mLargeur / 384.0);
  return s;
}

// Frames built by dessiner(frame number, pixel u, pixel v), shifted from one frame to the next.
CSceneBanc Synthetique(const std::string& nom, const CTaille& t, unsigned images, const vpDot2& reference,
                       const std::function<unsigned char(unsigned, unsigned, unsigned)>& dessiner)
{
  CSceneBanc s{nom, t, reference, {}};
  for (unsigned k = 0; k < images; ++k) {
    // Height first, then width, in the order of vpImage's constructor.
    vpImage<unsigned char> I(t.mHauteur, t.mLargeur);
    for (unsigned v = 0; v < t.mHauteur; ++v)
      for (unsigned u = 0; u < t.mLargeur; ++u) I[v][u] = dessiner(k, u, v);
    s.mImages.push_back(I);
  }
  return s;
}

// Mixes a frame number and a cell's position into repeatable noise, so that each run draws the
// same frames. Unsigned products wrap around by definition. Multiplying carries changes only
// towards the high bits; the right shifts bring them back down, where the caller picks its single
// bit.
unsigned Hacher(unsigned a, unsigned b, unsigned c)
{
  uint32_t x = a * 2654435761u ^ b * 2246822519u ^ c * 3266489917u;
  x ^= x >> 15;
  x *= 2654435761u;
  x ^= x >> 13;
  return x;
}

// Loads the listed files in order, the whole list repetitions times over: one file repeated 3
// times gives three timings. The reference is clicked at (u, v) in the first image that could be
// read, and that image's size stands for the whole scene.
CSceneBanc ImagesViSP(const std::string& nom, const std::vector<std::string>& fichiers, double u, double v,
                      unsigned repetitions)
{
  CSceneBanc s{nom, {0, 0}, {}, {}};
  vpImage<unsigned char> I;
  for (unsigned r = 0; r < repetitions; ++r)
    for (const std::string& f : fichiers)
      if (Lire(f, I)) s.mImages.push_back(I);
  if (!s.mImages.empty()) {
    s.mTaille = {s.mImages.front().getWidth(), s.mImages.front().getHeight()};
    s.mReference = Cliquer(s.mImages.front(), u, v);
  }
  return s;
}

// The floor: one plain read of the frame, its pixels summed.
uint64_t Sommer(const vpImage<unsigned char>& I)
{
  const unsigned char* p = I.bitmap;
  // The sum needs 64 bits: the largest size accepted, 8192x8192, can reach 67,108,864 * 255 =
  // 17,112,760,320, past what 32 bits hold.
  uint64_t somme = 0;
  for (size_t i = 0, n = I.getSize(); i < n; ++i) somme += p[i];
  return somme;
}

// Two lists match only if they hold the same dots in the same order, with positions, sizes and
// areas equal to the last bit; there is no tolerance. The lengths are compared first because
// std::equal takes no end for the second list and would read past a shorter one.
bool MemesListes(const std::list<vpDot2>& a, const std::list<vpDot2>& b)
{
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](const vpDot2& x, const vpDot2& y) {
           return x.getCog().get_u() == y.getCog().get_u() && x.getCog().get_v() == y.getCog().get_v() &&
                  x.getWidth() == y.getWidth() && x.getHeight() == y.getHeight() && x.getArea() == y.getArea();
         });
}

// Takes its own copy of the times, since it sorts them, and returns the value of nearest rank
// without interpolating. With 20 times and q = 0.9, 0.9 * 19 + 0.5 = 17.6 gives index 17, the 18th
// smallest; with q = 0.99 the index is 19, already the worst.
double Quantile(std::vector<double> v, double q)
{
  // Without this, size() - 1 would wrap around on an empty list and the index would be
  // meaningless.
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[static_cast<size_t>(q * (v.size() - 1) + 0.5)];
}

// Milliseconds per frame. The zeros also stand for a measurement that is absent, which Rapport
// turns into a ratio of 0.
struct CStatistiques
{
  double mMediane = 0, mP90 = 0, mP99 = 0, mPire = 0;
};

CStatistiques Resumer(const std::vector<double>& temps)
{
  return {Quantile(temps, 0.5), Quantile(temps, 0.9), Quantile(temps, 0.99), Quantile(temps, 1.0)};
}

// The result of one scene at one size, either measured here or read back from the other program's
// output. mIdentiques counts the frames on which both searches gave the same list, out of mImages.
struct CLigne
{
  std::string mScene;
  unsigned mLargeur = 0, mHauteur = 0, mImages = 0, mIdentiques = 0;
  CStatistiques mViSP, mNous;
  double mPlancher = 0;
  CComptesArithmetiques mComptes; // what our searches of the scene found both ways
};

// The counters run on through the whole process, so a scene's share is the reading after it, b,
// minus the reading before it, a. A counter added to the structure must be added here too, or it
// stays at its default in the second table.
CComptesArithmetiques Difference(const CComptesArithmetiques& a, const CComptesArithmetiques& b)
{
  CComptesArithmetiques d;
  d.mRecherches = b.mRecherches - a.mRecherches;
  d.mBornesDifferentes = b.mBornesDifferentes - a.mBornesDifferentes;
  d.mTestsDeForme = b.mTestsDeForme - a.mTestsDeForme;
  d.mEllipsesDifferentes = b.mEllipsesDifferentes - a.mEllipsesDifferentes;
  d.mPointsDifferents = b.mPointsDifferents - a.mPointsDifferents;
  d.mFormesEnDesaccord = b.mFormesEnDesaccord - a.mFormesEnDesaccord;
  d.mTaillesEnDesaccord = b.mTaillesEnDesaccord - a.mTaillesEnDesaccord;
  d.mSommesNonGaranties = b.mSommesNonGaranties - a.mSommesNonGaranties;
  d.mDistancesDifferentes = b.mDistancesDifferentes - a.mDistancesDifferentes;
  d.mVerdictsViSP = b.mVerdictsViSP - a.mVerdictsViSP;
  d.mValidesSelonViSP = b.mValidesSelonViSP - a.mValidesSelonViSP;
  d.mRecherchesViSP = b.mRecherchesViSP - a.mRecherchesViSP;
  return d;
}

// Each frame in turn: ViSP's search, ours and the floor, in an order that changes every frame. The
// floor is timed right after an untimed read of the same frame: hot in the cache, as the searches
// find it, so that it is not slowed by what they leave there.
CLigne Mesurer(const CSceneBanc& s)
{
  // Read after the scene was made, since the caller builds it before the call: work done while
  // setting up the reference is not counted.
  const CComptesArithmetiques avant = ComptesArithmetiques();
  CLigne l;
  l.mScene = s.mNom;
  l.mLargeur = s.mTaille.mLargeur;
  l.mHauteur = s.mTaille.mHauteur;
  std::vector<double> visp, nous, plancher;
  // Volatile, so that the compiler has to keep the sums, whose value is otherwise unused, and with
  // them the reads being timed.
  volatile uint64_t total = 0;
  for (size_t k = 0; k < s.mImages.size(); ++k) {
    const vpImage<unsigned char>& I = s.mImages[k];
    std::unique_ptr<std::list<vpDot2>> a, b;
    for (unsigned etape = 0; etape < 3; ++etape) {
      // The untimed read comes before the clock is started. The order turns with k: frame 0 runs
      // ViSP, ours, floor; frame 1 ours, floor, ViSP; frame 2 floor, ViSP, ours.
      if ((etape + k) % 3 == 2) total = total + Sommer(I);
      const CMontre::time_point debut = CMontre::now();
      switch ((etape + k) % 3) {
      case 0:
        a = RechercherDotsSimilairesViSP(s.mReference, true, I);
        visp.push_back(Millisecondes(debut, CMontre::now()));
        break;
      case 1:
        b = RechercherDotsSimilaires(s.mReference, true, I);
        nous.push_back(Millisecondes(debut, CMontre::now()));
        break;
      default:
        total = total + Sommer(I);
        plancher.push_back(Millisecondes(debut, CMontre::now()));
      }
    }
    // The three steps cover the three cases once each whatever k is, so both lists have been
    // filled by now. Comparing them stays outside the timed stretches.
    l.mIdentiques += MemesListes(*a, *b);
  }
  l.mImages = static_cast<unsigned>(s.mImages.size());
  l.mViSP = Resumer(visp);
  l.mNous = Resumer(nous);
  l.mPlancher = Quantile(plancher, 0.5);
  l.mComptes = Difference(avant, ComptesArithmetiques());
  return l;
}

// The scenes, each made when it is measured and dropped after: all the footage's sizes at once
// would not fit in a 32-bit address space.
std::vector<std::function<CSceneBanc()>> Scenes(unsigned pas, const std::vector<CTaille>& tailles)
{
  std::vector<std::function<CSceneBanc()>> scenes;
  // The step and the size are captured by value, because the function is called after this loop's
  // variables are gone.
  for (const CTaille& t : tailles) scenes.push_back([pas, t] { return CreerSceneFilm(pas, t); });
  // Cells of the dot's width: every dark cell is a hole of the right size for the size test.
  scenes.push_back([] {
    return Synthetique("checkerboard, 16-pixel cells", {1280, 960}, 20, ReferenceDisque(8),
                       [](unsigned k, unsigned u, unsigned v) -> unsigned char {
                         // The cells' parity chooses the grey level, and the board moves by one
                         // pixel across and two down the rows per frame. At u = 15, v = 0, frame 0
                         // gives 0 + 0, bright; frame 1 gives 16 / 16 + 0 = 1, dark.
                         return ((u + k) / 16 + (v + 2 * k) / 16) % 2 ? 30 : 230;
                       });
  });
  // ViSP spends seconds on each of these frames: a smaller size and few frames.
  scenes.push_back([] {
    return Synthetique(
      "fine random checkerboard, 2-pixel cells", {640, 480}, 3, ReferenceDisque(3),
      [](unsigned k, unsigned u, unsigned v) -> unsigned char { return Hacher(k, u / 2, v / 2) >> 7 & 1 ? 230 : 30; });
  });
  // Many similar dots: the cost against the number of dots found, all on one frame size.
  for (unsigned n : {16u, 150u, 600u, 2400u}) {
    scenes.push_back([n] {
      const CTaille grand{1280, 960};
      // Columns times rows gives exactly n: 4 x 4, 15 x 10, 30 x 20 and 60 x 40. A new count needs
      // its own number of columns, one that divides it.
      const unsigned colonnes = n <= 16 ? 4 : n <= 150 ? 15 : n <= 600 ? 30 : 60, rangees = n / colonnes;
      // Spacing of the dots in pixels. At 2400 dots it is 21.3 by 24, still well over the 12-pixel
      // width of a disc, so neighbours do not touch.
      const double pasU = grand.mLargeur / double(colonnes), pasV = grand.mHauteur / double(rangees);
      return Synthetique(std::to_string(n) + " similar dots", grand, 3, ReferenceDisque(6),
                         [=](unsigned k, unsigned u, unsigned v) -> unsigned char {
                           // Position relative to the centre of the pixel's own grid cell. The
                           // grid drifts by 0.5 and 0.3 pixel per frame, so the discs are not
                           // sampled alike from one frame to the next.
                           const double x = std::fmod(u + 0.5 * k, pasU) - pasU / 2;
                           const double y = std::fmod(v + 0.3 * k, pasV) - pasV / 2;
                           // 36 is the square of the radius 6 given to ReferenceDisque above;
                           // change both together, or the dots stop resembling the reference.
                           return x * x + y * y <= 36 ? 230 : 30;
                         });
    });
  }
  scenes.push_back([] {
    std::vector<std::string> ellipses;
    char nom[64];
    for (int i = 1; i <= 55; ++i) {
      std::snprintf(nom, sizeof nom, "ellipse-1/image.%04d.pgm", i);
      ellipses.push_back(nom);
    }
    return ImagesViSP("ellipse-1, blob cut by the border", ellipses, 173, 10, 1);
  });
  scenes.push_back([] { return ImagesViSP("Klimt, reference at (261, 232)", {"Klimt/Klimt.pgm"}, 261, 232, 3); });
  return scenes;
}

// Each value is preceded by a space, so that calls can follow one another on a line that LireLigne
// reads back.
void Ecrire(FILE* f, const CStatistiques& s)
{
  std::fprintf(f, " %.4f %.4f %.4f %.4f", s.mMediane, s.mP90, s.mP99, s.mPire);
}

// Reads one line as main writes it with --brut. The name ends at a tab because it may itself hold
// spaces and commas. Thirteen numbers must follow: four counts, four times for ViSP, four for
// ours, and the floor. Their order has to stay that of the writing side; a line with fewer is
// refused.
bool LireLigne(const char* texte, CLigne& l)
{
  const char* tab = std::strchr(texte, '\t');
  if (tab == nullptr) return false;
  l.mScene.assign(texte, tab);
  return std::sscanf(tab + 1, "%u %u %u %u %lf %lf %lf %lf %lf %lf %lf %lf %lf", &l.mLargeur, &l.mHauteur, &l.mImages,
                     &l.mIdentiques, &l.mViSP.mMediane, &l.mViSP.mP90, &l.mViSP.mP99, &l.mViSP.mPire, &l.mNous.mMediane,
                     &l.mNous.mP90, &l.mNous.mP99, &l.mNous.mPire, &l.mPlancher) == 13;
}

// The lines of the program linked with the project's allocator, run with the given arguments
// directly (no shell), by scene and size.
std::map<std::string, CLigne> MesurerAvecAllocateur(const std::vector<std::string>& arguments)
{
  // Stays empty when the pipe or the program cannot be started, and the table then shows zeros in
  // that program's columns.
  std::map<std::string, CLigne> lignes;
  int tube[2];
  if (pipe(tube) != 0) return lignes;
  std::vector<std::string> textes = {TALVEX_BENCH_AUTRE, "--brut"};
  textes.insert(textes.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // These pointers lead into the strings of textes, which must be neither changed nor destroyed
  // until posix_spawn has returned. The null added next marks the end of the arguments.
  for (std::string& t : textes) argv.push_back(&t[0]);
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the writing end of the pipe; the reading end is of no use
  // to it and is closed.
  posix_spawn_file_actions_adddup2(&actions, tube[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, tube[0]);
  pid_t pid = 0;
  const int erreur = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent must give up its own writing end: while it is open, the pipe never reports its end,
  // and the reading loop below would wait for ever.
  close(tube[1]);
  if (erreur != 0) {
    close(tube[0]);
    return lignes;
  }
  FILE* flux = fdopen(tube[0], "r");
  char texte[512];
  while (flux != nullptr && std::fgets(texte, sizeof texte, flux)) {
    CLigne l;
    // The size is part of the key because the footage comes at several sizes under one name, as in
    // "footage 640x480". main builds the same text to look a line up.
    if (LireLigne(texte, l)) lignes[l.mScene + " " + std::to_string(l.mLargeur) + "x" + std::to_string(l.mHauteur)] = l;
  }
  if (flux != nullptr) std::fclose(flux);
  int statut = 0;
  // Waited for only after the output has been read to its end. The other way round, a child
  // blocked on a full pipe would never finish.
  waitpid(pid, &statut, 0);
  return lignes;
}

// A ratio for the table, 0 when there is nothing to divide by, as for a scene without frames or
// one the other program did not report.
double Rapport(double a, double b)
{
  return b > 0 ? a / b : 0;
}
} // namespace

int main(int argc, char** argv)
{
  unsigned pas = 1;
  bool brut = false;
  unsigned fois = 1;
  std::string seul, scene, tailles = "384x288,640x480,1024x768,1280x960,1600x1200";
  const auto usage = [&argv]() {
    std::fprintf(stderr,
                 "usage: %s [--pas N] [--tailles WxH,...] [--brut] [--seul visp|nous [--taille WxH | --scene TEXT "
                 "[--fois N]]]\n",
                 argv[0]);
    return 2;
  };
  // Accepts 1 to 9999. Limiting the length before the conversion keeps std::stoul from
  // overflowing, and 0 is refused because a step of 0 would never leave the first image.
  const auto lireNombre = [](const std::string& n, unsigned& valeur) {
    if (n.empty() || n.size() > 4 || n.find_first_not_of("0123456789") != std::string::npos || std::stoul(n) == 0)
      return false;
    valeur = static_cast<unsigned>(std::stoul(n));
    return true;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // An option given last, without its value, fails this test and those after it, and ends in the
    // usage message.
    if (a == "--pas" && i + 1 < argc) {
      if (!lireNombre(argv[++i], pas)) return usage();
    } else if (a == "--fois" && i + 1 < argc) {
      if (!lireNombre(argv[++i], fois)) return usage();
    } else if (a == "--scene" && i + 1 < argc)
      scene = argv[++i];
    else if ((a == "--tailles" || a == "--taille") && i + 1 < argc)
      tailles = argv[++i];
    else if (a == "--seul" && i + 1 < argc &&
             (std::strcmp(argv[i + 1], "visp") == 0 || std::strcmp(argv[i + 1], "nous") == 0))
      seul = argv[++i];
    else if (a == "--brut")
      brut = true;
    else
      return usage();
  }
  // Checked here, before anything is measured, so a bad size stops the program at once.
  const std::vector<CTaille> listeTailles = LireTailles(tailles);

  // Must come before the test on --seul alone, which would otherwise take this case as well.
  if (!seul.empty() && !scene.empty()) {
    for (const auto& faire : Scenes(pas, listeTailles)) {
      const CSceneBanc s = faire();
      // Part of a name is enough, and several scenes may match: "checkerboard" runs both boards.
      // The name is known only once the scene has been made, so the scenes that do not match are
      // built too.
      if (s.mNom.find(scene) != std::string::npos)
        for (unsigned k = 0; k < fois; ++k)
          for (const vpImage<unsigned char>& I : s.mImages)
            seul == "visp" ? RechercherDotsSimilairesViSP(s.mReference, true, I)
                           : RechercherDotsSimilaires(s.mReference, true, I);
    }
    return 0;
  }
  if (!seul.empty()) {
    for (const CTaille& t : listeTailles) {
      const CSceneBanc s = CreerSceneFilm(pas, t);
      for (const vpImage<unsigned char>& I : s.mImages)
        seul == "visp" ? RechercherDotsSimilairesViSP(s.mReference, true, I)
                       : RechercherDotsSimilaires(s.mReference, true, I);
    }
    return 0;
  }

  // The huge step loads image 1 and then looks for image 1,000,001, so this tests for the footage
  // at the cost of one frame.
  if (CreerSceneFilm(1000000, listeTailles.front()).mImages.empty()) {
    std::fprintf(stderr, "bench_dotsearch: no footage at %s (package visp-images-data)\n", kMotifFilm);
    return 1;
  }

  // This is the mode in which MesurerAvecAllocateur runs the other program. It returns before the
  // code that starts a second program, so the child does not start one in turn.
  if (brut) {
    for (const auto& faire : Scenes(pas, listeTailles)) {
      const CLigne l = Mesurer(faire());
      std::printf("%s\t%u %u %u %u", l.mScene.c_str(), l.mLargeur, l.mHauteur, l.mImages, l.mIdentiques);
      Ecrire(stdout, l.mViSP);
      Ecrire(stdout, l.mNous);
      std::printf(" %.4f\n", l.mPlancher);
      // Sends each line as soon as its scene is done, instead of leaving it in the buffer that a
      // pipe gets.
      std::fflush(stdout);
    }
    return 0;
  }

  const std::string a = TALVEX_BENCH_CET_ALLOCATEUR, b = TALVEX_BENCH_AUTRE_ALLOCATEUR;
  std::printf("Whole-image dot search on %s, ViSP's and ours interleaved frame by frame in one process per "
              "allocator.\n",
              sizeof(void*) == 4 ? "32-bit x86 (ours in SSE2 arithmetic, checked both ways against Debian's i386 ViSP)"
                                 : "64-bit x86");
  std::printf("Times in ms per frame: median / p90 / p99 / worst. Floor: a plain sum of the frame's pixels, hot in "
              "the cache (median).\n\n");
  std::fflush(stdout);
  std::map<std::string, CLigne> autres;
  // Without the name of a second allocator no other program is run, and its columns stay at zero.
  if (!b.empty()) {
    std::vector<std::string> arguments = {"--pas", std::to_string(pas), "--tailles"};
    std::string liste;
    // Writes the sizes back from their parsed form, so that both programs measure the same scenes
    // with the same step.
    for (const CTaille& t : listeTailles)
      liste += (liste.empty() ? "" : ",") + std::to_string(t.mLargeur) + "x" + std::to_string(t.mHauteur);
    arguments.push_back(liste);
    autres = MesurerAvecAllocateur(arguments);
  }
  std::printf("| scene | size | frames | ViSP, %s | ViSP, %s | ours, %s | ours, %s | ViSP/ours median, %s | ViSP/ours "
              "worst, %s | ours %s / floor | floor | identical lists |\n",
              a.c_str(), b.c_str(), a.c_str(), b.c_str(), a.c_str(), b.c_str(), b.c_str());
  std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|\n");
  const auto cellule = [](const CStatistiques& s) {
    char t[96];
    std::snprintf(t, sizeof t, "%.3f / %.3f / %.3f / %.3f", s.mMediane, s.mP90, s.mP99, s.mPire);
    return std::string(t);
  };
  // Kept for the second table, printed after the loop. The lines hold only numbers and names, so
  // the frames can be freed scene by scene.
  std::vector<CLigne> lignes;
  for (const auto& faire : Scenes(pas, listeTailles)) {
    const CLigne l = Mesurer(faire());
    lignes.push_back(l);
    const auto trouve = autres.find(l.mScene + " " + std::to_string(l.mLargeur) + "x" + std::to_string(l.mHauteur));
    // A scene that the other program did not report becomes a line of zeros.
    const CLigne o = trouve != autres.end() ? trouve->second : CLigne{};
    // The first ratio compares medians of this process, the second the worst times of the other
    // program. The third divides the other program's median for our search by the floor measured
    // here.
    std::printf("| %s | %ux%u | %u | %s | %s | %s | %s | %.1fx | %.1fx | %.1fx | %.3f | %u/%u |\n", l.mScene.c_str(),
                l.mLargeur, l.mHauteur, l.mImages, cellule(l.mViSP).c_str(), cellule(o.mViSP).c_str(),
                cellule(l.mNous).c_str(), cellule(o.mNous).c_str(), Rapport(l.mViSP.mMediane, l.mNous.mMediane),
                Rapport(o.mViSP.mPire, o.mNous.mPire), Rapport(o.mNous.mMediane, l.mPlancher), l.mPlancher,
                l.mIdentiques, l.mImages);
    std::fflush(stdout);
  }
  // These counts come from this process alone, as the lines read from the other program do not
  // carry them.
  if (kDeuxArithmetiques) {
    std::printf("\nBoth ways (SSE2 and the x87 arithmetic of Debian's i386 ViSP), over our search of each frame "
                "above: size bounds that differ (searches); shape "
                "tests; of them, ellipses with a value that differs, with a point's pixel that differs, with verdicts "
                "that differ; size verdicts that differ; moments past 64 bits of their smallest increment; distances "
                "that differ; verdicts asked of ViSP (found valid); whole lists taken from ViSP.\n\n");
    std::printf("| scene | size | searches | bounds | shape tests | ellipses | points | shape verdicts | size "
                "verdicts | sums | distances | asked of ViSP (valid) | lists from ViSP |\n");
    std::printf("|---|---|---|---|---|---|---|---|---|---|---|---|---|\n");
    for (const CLigne& l : lignes) {
      const CComptesArithmetiques& c = l.mComptes;
      std::printf(
        "| %s | %ux%u | %llu | %llu | %llu | %llu | %llu | %llu | %llu | %llu | %llu | %llu (%llu) | %llu |\n",
        l.mScene.c_str(), l.mLargeur, l.mHauteur, static_cast<unsigned long long>(c.mRecherches),
        static_cast<unsigned long long>(c.mBornesDifferentes), static_cast<unsigned long long>(c.mTestsDeForme),
        static_cast<unsigned long long>(c.mEllipsesDifferentes), static_cast<unsigned long long>(c.mPointsDifferents),
        static_cast<unsigned long long>(c.mFormesEnDesaccord), static_cast<unsigned long long>(c.mTaillesEnDesaccord),
        static_cast<unsigned long long>(c.mSommesNonGaranties),
        static_cast<unsigned long long>(c.mDistancesDifferentes), static_cast<unsigned long long>(c.mVerdictsViSP),
        static_cast<unsigned long long>(c.mValidesSelonViSP), static_cast<unsigned long long>(c.mRecherchesViSP));
    }
  }
  return 0;
}
