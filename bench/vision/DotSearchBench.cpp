// Times the whole-image dot search on the recorded target footage, frame after frame as the
// tracking loop runs it: ViSP's own search and ours, with the allocator this program is linked
// with, and the part of a loop iteration that holds the tracking lock. The program built with the
// project's allocator is run as well, and one table compares them.
//
//   bench_dotsearch [--pas N] [--tailles 384x288,640x480,...]
//   bench_dotsearch --brut ...      one line of numbers per size (what the table is built from)
//   bench_dotsearch --seul visp|nous --taille WxH [--pas N]   only that search (for callgrind)

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <visp3/core/vpImageTools.h>
#include <visp3/io/vpImageIo.h>

#include "DotSearch.h"

namespace
{
// Replays a recorded image sequence through two dot searches and prints, for each image size, the
// search times and the longer times that include freeing the previous list and writing the output
// lines. LireFootage loads the frames once, Mesurer runs one search over all of them at one size,
// and Ligne condenses two such runs into medians and 90th percentiles. For the comparison of
// allocators, main first runs the other program with --brut and parses its lines, then measures
// here and joins the two by size. The footage must not be empty, because the reference dot is
// taken from its first frame.
const char* const kMotif = "/usr/share/visp-images-data/ViSP-images/mire-2/image.%04d.pgm";
// A small dot of the target in the footage's first frame, at its own size (384x288).
const double kClicU = 85, kClicV = 178;

using CHorloge = std::chrono::steady_clock;
double Millisecondes(CHorloge::time_point a, CHorloge::time_point b)
{
  return std::chrono::duration<double, std::milli>(b - a).count();
}

struct CTaille
{
  unsigned mLargeur, mHauteur;
};

// Loads everything before any timing, so disk access does not enter the results. The step must be
// at least 1, which main ensures; with 0 the loop would read image 1 for ever.
std::vector<vpImage<unsigned char>> LireFootage(unsigned pas)
{
  std::vector<vpImage<unsigned char>> images;
  char nom[256];
  for (int i = 1;; i += static_cast<int>(pas)) {
    std::snprintf(nom, sizeof nom, kMotif, i);
    // Tests for the file first, so that the end of the sequence is an ordinary loop exit and not a
    // failed read.
    if (FILE* f = std::fopen(nom, "rb"))
      std::fclose(f);
    else
      break;
    images.emplace_back();
    vpImageIo::read(images.back(), nom);
  }
  return images;
}

void Mettre(const vpImage<unsigned char>& source, const CTaille& t, vpImage<unsigned char>& I)
{
  if (source.getWidth() == t.mLargeur && source.getHeight() == t.mHauteur)
    I = source;
  else
    vpImageTools::resize(source, I, t.mLargeur, t.mHauteur, vpImageTools::INTERPOLATION_LINEAR);
}

// The reference dot as the operator sets it up, clicked on the first frame at the scaled point.
vpDot2 Reference(const vpImage<unsigned char>& premiere, const CTaille& t)
{
  vpImage<unsigned char> I;
  Mettre(premiere, t, I);
  // One factor, the width's, scales both coordinates, so the size should keep the footage's
  // proportions. At 1600x1200 it is 4.17, and the click (85, 178) moves to about (354, 742).
  const double echelle = t.mLargeur / static_cast<double>(premiere.getWidth());
  vpDot2 reference;
  reference.setGraphics(true);
  // Must come before initTracking, which uses this precision to derive the dot's grey band from
  // the clicked pixel.
  reference.setGrayLevelPrecision(0.85);
  // vpImagePoint takes the row first, hence v before u.
  reference.initTracking(I, vpImagePoint(kClicV * echelle, kClicU * echelle), 0);
  reference.setSizePrecision(0.65);
  reference.setEllipsoidShapePrecision(0.8);
  return reference;
}

enum class ERecherche
{
  ViSP,
  Nous
};

// Gives both searches one signature so that Mesurer can time either with the same code. Only our
// search receives bilan; with ViSP it stays as constructed.
std::unique_ptr<std::list<vpDot2>> Rechercher(ERecherche r, const vpDot2& reference, const vpImage<unsigned char>& I,
                                              CBilanRecherche& bilan)
{
  return r == ERecherche::ViSP ? RechercherDotsSimilairesViSP(reference, true, I)
                               : RechercherDotsSimilaires(reference, true, I, bilan);
}

// Entry i of each vector belongs to frame i of the footage. mListes stays empty unless the lists
// were asked for.
struct CMesures
{
  std::vector<double> mRecherche, mVerrou;
  std::vector<std::vector<double>> mListes; // per frame: u, v, width, height, area of each dot
};

// Flattens the list so that two results can be compared with ==: 3 dots give 15 numbers. Equality
// then needs the same count, the same order and exactly the same values.
std::vector<double> Resume(const std::list<vpDot2>& dots)
{
  std::vector<double> r;
  for (const vpDot2& d : dots) {
    r.push_back(d.getCog().get_u());
    r.push_back(d.getCog().get_v());
    r.push_back(d.getWidth());
    r.push_back(d.getHeight());
    r.push_back(d.getArea());
  }
  return r;
}

// One pass of the tracking loop's locked part per frame: free the previous list, search, and
// write the lines that the loop prints.
CMesures Mesurer(ERecherche r, const std::vector<vpImage<unsigned char>>& footage, const CTaille& t, bool garderListes)
{
  CMesures m;
  // The reference is made once, on the first frame, and serves unchanged for the whole pass.
  const vpDot2 reference = Reference(footage.front(), t);
  vpImage<unsigned char> I;
  std::unique_ptr<std::list<vpDot2>> publiee;
  std::ostringstream console;
  for (const vpImage<unsigned char>& source : footage) {
    // Scaling the frame and emptying the text come before the first clock reading, so they are not
    // counted.
    Mettre(source, t, I);
    console.str("");
    CBilanRecherche bilan;
    const CHorloge::time_point verrou = CHorloge::now();
    // Freeing the old list counts towards the lock time but not the search time, which is why
    // there are two starting points. On the first frame there is nothing to free.
    publiee.reset();
    const CHorloge::time_point debut = CHorloge::now();
    std::unique_ptr<std::list<vpDot2>> dots = Rechercher(r, reference, I, bilan);
    const CHorloge::time_point fin = CHorloge::now();
    // Keeps the new list alive until the next frame's reset, so that its release is timed there.
    publiee = std::move(dots);
    // Writes to a string stream, so the cost of formatting is measured without that of a terminal.
    console << std::endl << static_cast<int>(publiee->size()) << " dots are detected" << std::endl;
    int i = 0;
    for (const vpDot2& d : *publiee)
      console << "Dot " << i++ << " : " << d.getCog().get_u() << " " << d.getCog().get_v() << std::endl;
    const CHorloge::time_point libre = CHorloge::now();
    m.mRecherche.push_back(Millisecondes(debut, fin));
    // Runs from before the release to after the last line, so it contains the search time of the
    // same frame.
    m.mVerrou.push_back(Millisecondes(verrou, libre));
    // Done after the last clock reading, so keeping the lists adds nothing to this frame's times.
    if (garderListes)
      m.mListes.push_back(Resume(*publiee));
  }
  return m;
}

// The pixels of an image in the band [min, max], counted 16 at a time: p is in the band when
// p - min, wrapping around, is at most max - min.
size_t CompterDansBande(const vpImage<unsigned char>& I, unsigned min, unsigned max)
{
  const unsigned char* p = I.bitmap;
  const size_t taille = I.getSize();
  size_t n = 0, i = 0;
#if defined(__SSE2__)
  const __m128i decalage = _mm_set1_epi8(static_cast<char>(min));
  const __m128i etendue = _mm_set1_epi8(static_cast<char>(max - min));
  const __m128i un = _mm_set1_epi8(1), zero = _mm_setzero_si128();
  for (; i + 16 <= taille; i += 16) {
    const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)), decalage);
    // The saturating subtraction leaves 0 only for bytes within the band. For 200 to 240 the
    // extent is 40: pixel 210 gives 10 - 40, clamped to 0, and counts; pixel 100 wraps to 156,
    // leaves 116, and does not. Masking with 1 makes each match count once.
    const __m128i dedans = _mm_and_si128(_mm_cmpeq_epi8(_mm_subs_epu8(x, etendue), zero), un);
    // Sums the matches of each 8-byte half into words 0 and 4 of the register, so no byte counter
    // can overflow however large the image is.
    const __m128i sommes = _mm_sad_epu8(dedans, zero);
    n += static_cast<size_t>(_mm_cvtsi128_si32(sommes) + _mm_extract_epi16(sommes, 4));
  }
#endif
  // Finishes the pixels left over after the blocks of 16: a 641x481 image has 308321 pixels, so
  // one remains. Without SSE2 it does the whole count.
  for (; i < taille; ++i)
    n += p[i] >= min && p[i] <= max;
  return n;
}

// The floor: one plain pass over the image, counting the pixels in the reference's band.
std::vector<double> MesurerPlancher(const std::vector<vpImage<unsigned char>>& footage, const CTaille& t)
{
  // Built the same way as in Mesurer, so the band counted is that of the reference the searches
  // use.
  const vpDot2 reference = Reference(footage.front(), t);
  const unsigned min = reference.getGrayLevelMin(), max = reference.getGrayLevelMax();
  std::vector<double> temps;
  vpImage<unsigned char> I;
  // Volatile keeps the compiler from dropping a count whose result is not read.
  volatile size_t total = 0;
  for (const vpImage<unsigned char>& source : footage) {
    Mettre(source, t, I);
    const CHorloge::time_point debut = CHorloge::now();
    total = total + CompterDansBande(I, min, max);
    temps.push_back(Millisecondes(debut, CHorloge::now()));
  }
  return temps;
}

// Takes the vector by value, so sorting leaves the caller's frame order alone. The rank is
// rounded, not interpolated: for 10 values, q = 0.5 gives 4.5 + 0.5, index 5, and q = 0.9 gives
// 8.6, cut to index 8. No values gives 0.
double Quantile(std::vector<double> v, double q)
{
  if (v.empty())
    return 0;
  std::sort(v.begin(), v.end());
  const size_t i = static_cast<size_t>(q * (v.size() - 1) + 0.5);
  return v[i];
}

struct CLigne
{
  double mViSPMed, mViSPP90, mViSPVerrou, mNousMed, mNousP90, mNousVerrou;
};

// The values are assigned by position, so their order must follow the fields of CLigne.
CLigne Ligne(const CMesures& visp, const CMesures& nous)
{
  return {Quantile(visp.mRecherche, 0.5), Quantile(visp.mRecherche, 0.9), Quantile(visp.mVerrou, 0.5),
          Quantile(nous.mRecherche, 0.5), Quantile(nous.mRecherche, 0.9), Quantile(nous.mVerrou, 0.5)};
}

std::vector<CTaille> LireTailles(const std::string& texte)
{
  std::vector<CTaille> tailles;
  std::stringstream flux(texte);
  std::string element;
  // std::getline yields no element after a trailing comma, so "640x480," is one size. An empty
  // text gives an empty list.
  while (std::getline(flux, element, ',')) {
    CTaille t{};
    // Both numbers must be read and neither may be 0; otherwise the process ends with status 2
    // before any image is loaded.
    if (std::sscanf(element.c_str(), "%ux%u", &t.mLargeur, &t.mHauteur) != 2 || t.mLargeur == 0 || t.mHauteur == 0) {
      std::fprintf(stderr, "bench_dotsearch: bad size %s (expected WxH)\n", element.c_str());
      std::exit(2);
    }
    tailles.push_back(t);
  }
  return tailles;
}

// The numbers of the program linked with the project's allocator, by size.
std::map<std::pair<unsigned, unsigned>, CLigne> MesurerAvecAllocateur(const std::string& options)
{
  std::map<std::pair<unsigned, unsigned>, CLigne> lignes;
  const std::string commande = std::string(TALVEX_BENCH_AUTRE) + " --brut " + options;
  // Returns an empty map if the command cannot be started; the table then shows zeros for the
  // other allocator.
  FILE* flux = popen(commande.c_str(), "r");
  if (flux == nullptr)
    return lignes;
  char texte[512];
  while (std::fgets(texte, sizeof texte, flux)) {
    unsigned l = 0, h = 0;
    CLigne ligne{};
    // Accepts only lines that start with all eight numbers, in the order the --brut branch of main
    // prints them. Both formats have to change together.
    if (std::sscanf(texte, "%u %u %lf %lf %lf %lf %lf %lf", &l, &h, &ligne.mViSPMed, &ligne.mViSPP90,
                    &ligne.mViSPVerrou, &ligne.mNousMed, &ligne.mNousP90, &ligne.mNousVerrou) == 8)
      lignes[{l, h}] = ligne;
  }
  // Waits for the other program to end, so its run never overlaps the measurements that main makes
  // afterwards.
  pclose(flux);
  return lignes;
}
} // namespace

int main(int argc, char** argv)
{
  unsigned pas = 1;
  bool brut = false;
  std::string seul, tailles = "384x288,640x480,1024x768,1280x960,1600x1200";
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // std::atoi gives 0 for text that is not a number, and std::max raises that, like a negative
    // value, to 1.
    if (a == "--pas" && i + 1 < argc)
      pas = static_cast<unsigned>(std::max(1, std::atoi(argv[++i])));
    else if (a == "--tailles" && i + 1 < argc)
      tailles = argv[++i];
    else if (a == "--taille" && i + 1 < argc)
      tailles = argv[++i];
    else if (a == "--seul" && i + 1 < argc)
      seul = argv[++i];
    else if (a == "--brut")
      brut = true;
    else {
      std::fprintf(stderr, "usage: %s [--pas N] [--tailles WxH,...] [--brut] [--seul visp|nous --taille WxH]\n",
                   argv[0]);
      return 2;
    }
  }
  const std::vector<CTaille> listeTailles = LireTailles(tailles);
  const std::vector<vpImage<unsigned char>> footage = LireFootage(pas);
  if (footage.empty()) {
    std::fprintf(stderr, "bench_dotsearch: no footage at %s (package visp-images-data)\n", kMotif);
    return 1;
  }

  if (!seul.empty()) {
    // Any value other than visp selects our search. Nothing is printed in this mode.
    const ERecherche r = seul == "visp" ? ERecherche::ViSP : ERecherche::Nous;
    for (const CTaille& t : listeTailles)
      Mesurer(r, footage, t, false);
    return 0;
  }

  if (brut) {
    for (const CTaille& t : listeTailles) {
      const CLigne l = Ligne(Mesurer(ERecherche::ViSP, footage, t, false), Mesurer(ERecherche::Nous, footage, t, false));
      std::printf("%u %u %.4f %.4f %.4f %.4f %.4f %.4f\n", t.mLargeur, t.mHauteur, l.mViSPMed, l.mViSPP90,
                  l.mViSPVerrou, l.mNousMed, l.mNousP90, l.mNousVerrou);
      // Sends each size's line through the pipe as soon as it is ready.
      std::fflush(stdout);
    }
    return 0;
  }

  std::printf("Whole-image dot search on %zu frames of %s, frame after frame.\n", footage.size(), kMotif);
  std::printf("Allocators: this program uses %s, the other one %s. Times in ms per frame.\n\n",
              TALVEX_BENCH_CET_ALLOCATEUR, TALVEX_BENCH_AUTRE_ALLOCATEUR);
  // Makes the heading visible before the other program's run, during which nothing else is
  // printed.
  std::fflush(stdout);
  const auto autres = MesurerAvecAllocateur("--pas " + std::to_string(pas) + " --tailles " + tailles);
  const std::string a = TALVEX_BENCH_CET_ALLOCATEUR, b = TALVEX_BENCH_AUTRE_ALLOCATEUR;

  std::printf("| size | ViSP, %s: median / p90 | ViSP, %s | ours, %s | ours, %s | ViSP %s / ours %s "
              "| ViSP %s / ours %s | floor | identical lists |\n",
              a.c_str(), b.c_str(), a.c_str(), b.c_str(), a.c_str(), b.c_str(), a.c_str(), a.c_str());
  std::printf("|---|---|---|---|---|---|---|---|---|\n");
  // The lock times are kept as finished rows while the first table is printed line by line, and
  // come out afterwards as a second table.
  std::vector<std::string> verrous;
  for (const CTaille& t : listeTailles) {
    // The lists are kept here, unlike in the --brut mode, because the last column compares them.
    // Each search makes its own full pass over the footage.
    const CMesures visp = Mesurer(ERecherche::ViSP, footage, t, true);
    const CMesures nous = Mesurer(ERecherche::Nous, footage, t, true);
    const std::vector<double> plancher = MesurerPlancher(footage, t);
    const CLigne ici = Ligne(visp, nous);
    const auto trouve = autres.find({t.mLargeur, t.mHauteur});
    // A size that the other program did not report gives a line of zeros.
    const CLigne la = trouve != autres.end() ? trouve->second : CLigne{};
    size_t identiques = 0;
    // Both passes keep one entry per footage frame, so the same index means the same frame in
    // both.
    for (size_t i = 0; i < visp.mListes.size(); ++i)
      identiques += visp.mListes[i] == nous.mListes[i];
    // The first ratio sets ViSP with this program's allocator against ours with the other one, and
    // prints 0 when that second time is 0. The second ratio uses this program's times for both.
    std::printf("| %ux%u | %.2f / %.2f | %.2f / %.2f | %.3f / %.3f | %.3f / %.3f | %.0fx | %.0fx | %.3f | %zu/%zu |\n",
                t.mLargeur, t.mHauteur, ici.mViSPMed, ici.mViSPP90, la.mViSPMed, la.mViSPP90, ici.mNousMed,
                ici.mNousP90, la.mNousMed, la.mNousP90, la.mNousMed > 0 ? ici.mViSPMed / la.mNousMed : 0,
                ici.mViSPMed / ici.mNousMed, Quantile(plancher, 0.5), identiques, visp.mListes.size());
    std::fflush(stdout);
    char texte[256];
    std::snprintf(texte, sizeof texte, "| %ux%u | %.2f | %.2f | %.3f | %.3f |", t.mLargeur, t.mHauteur, ici.mViSPVerrou,
                  la.mViSPVerrou, ici.mNousVerrou, la.mNousVerrou);
    verrous.push_back(texte);
  }
  std::printf("\nTracking lock held per frame (free the previous list, search, write the lines), median in ms:\n\n");
  std::printf("| size | ViSP, %s | ViSP, %s | ours, %s | ours, %s |\n|---|---|---|---|---|\n", a.c_str(), b.c_str(),
              a.c_str(), b.c_str());
  for (const std::string& l : verrous)
    std::printf("%s\n", l.c_str());
  return 0;
}
