#include "CContoursBande.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>

#include "CPasDeMarche.h"
#include "DirectionsFreeman.h"
#include "CSommeMoments.h"
#include "CSommeSansArrondi.h"
#include "CarteVoisins.h"
#include "SommeParBlocs.h"
#include "VoiesProcesseur.h"

namespace
{
// Twice vpDot2's surface increment of a step from row v is 2 du v + du dv (the trapezoid under it).
constexpr std::array<int64_t, 8> ConstruireDeuxDu()
{
  std::array<int64_t, 8> t{};
  for (unsigned d = 0; d < 8; ++d) t[d] = 2 * kDu[d];
  return t;
}
constexpr std::array<int64_t, 8> ConstruireDuDv()
{
  std::array<int64_t, 8> t{};
  for (unsigned d = 0; d < 8; ++d) t[d] = kDu[d] * kDv[d];
  return t;
}
constexpr std::array<int64_t, 8> kDeuxDu = ConstruireDeuxDu(), kDuDv = ConstruireDuDv();
// A step on a pixel noted row << 32 | column (two's complement: a step back borrows from nothing,
// as the column it leaves is at least 1).
constexpr uint64_t PasPosition(unsigned d)
{
  return (static_cast<uint64_t>(static_cast<int64_t>(kDv[d])) << 32) + static_cast<uint64_t>(int64_t{kDu[d]});
}
const uint64_t kPasPosition[8] = {PasPosition(0), PasPosition(1), PasPosition(2), PasPosition(3),
                                  PasPosition(4), PasPosition(5), PasPosition(6), PasPosition(7)};

// Per arrival direction and set of neighbours, for the walk on the map: the next direction (bits 0
// to 2); bit 3 when the pixel is a first border left in the direction vpDot2 starts with there
// (its right neighbour outside the band); kSansSuite when there is no neighbour.
const unsigned kSansSuite = 0x80;
std::array<unsigned char, 8 * 256> ConstruireEtats()
{
  std::array<unsigned char, 8 * 256> etats{};
  for (unsigned arrivee = 0; arrivee < 8; ++arrivee)
    for (unsigned voisins = 0; voisins < 256; ++voisins) {
      const int d = kSuivante[arrivee][voisins];
      const bool premierBord = (voisins & 1) == 0 && d == kSuivante[kArriveeInitiale][voisins];
      etats[arrivee * 256 + voisins] = static_cast<unsigned char>(d < 0 ? kSansSuite : d | premierBord << 3);
    }
  return etats;
}
const std::array<unsigned char, 8 * 256> kEtats = ConstruireEtats();

const CContourSuivi kContourVierge{};

// The map's byte at p + n, read by an address that adds them itself: the read then waits on n
// only. Written p[n], GCC adds p + n first, a cycle more on the chain of reads that sets a walk's
// pace. The map from carte on is what the read may touch. Under the sanitizers, a plain read, which
// they check.
inline __attribute__((always_inline)) size_t LireApres(const unsigned char* carte, const unsigned char* p, long n)
{
#if TALVEX_DOTSEARCH_LECTURE_ASM
  size_t octet; // its 32 bits written clear the others: no extension before its use as an index
  asm("movzbl (%1,%2), %k0" : "=r"(octet) : "r"(p), "r"(n), "m"(*reinterpret_cast<const unsigned char(*)[]>(carte)));
  return octet;
#else
  (void)carte;
  return p[n];
#endif
}

// The neighbour map costs about what it saves on one step of a walk per 30 pixels of the image:
// it is built once the walks have made that many steps, when as many are likely still to come, or
// once the rows above promise twice that many.
const size_t kPixelsParPasAvantCarte = 32;
// A search whose walks made this many times those steps builds the map for the next one at once.
const size_t kFoisRentableDesLeDebut = 4;
// The straight runs looked for before the walks know whether they pay, and the walks that do
// without them first when they did not pay in the last search.
const size_t kLignesAEssayer = 256, kSuivisSansLignesAEssayer = 16;
} // namespace

CContoursBande::CContoursBande(const vpImage<unsigned char>& I, unsigned niveauMin, unsigned niveauMax,
                               unsigned pasLignes, CMemoireContours& memoire)
  : mPixels(I.bitmap), mLargeur(I.getWidth()), mHauteur(I.getHeight()), mPasLignes(pasLignes ? pasLignes : 1),
    mNiveauMin(niveauMin), mNiveauMax(niveauMax), mMemoire(memoire)
{
  if (mPixels == nullptr || static_cast<uint64_t>(mLargeur) * mHauteur != I.getSize()) mLargeur = mHauteur = 0;
  for (unsigned g = 0; g < 256; ++g) mDansBande[g] = g >= niveauMin && g <= niveauMax;
  mBandeParBlocs = niveauMin <= niveauMax && niveauMax <= 255;
  for (unsigned d = 0; d < 8; ++d) mDecalage[d] = kDu[d] + kDv[d] * static_cast<long>(mLargeur);
#if TALVEX_DOTSEARCH_SSE2
  mPas16 = CPasDeMarche16::Convient(mLargeur, mHauteur);
#endif
  if (mMemoire.mDecalagesSuivants.empty() || mMemoire.mLargeurDecalages != mLargeur) {
    mMemoire.mDecalagesSuivants.resize(8 * 256);
    for (unsigned arrivee = 0; arrivee < 8; ++arrivee)
      for (unsigned voisins = 0; voisins < 256; ++voisins) {
        const int d = kSuivante[arrivee][voisins];
        mMemoire.mDecalagesSuivants[arrivee * 256 + voisins] = d < 0 ? 0 : mDecalage[d];
      }
    mMemoire.mLargeurDecalages = mLargeur;
  }
  // A path is numbered from a first border, the start of no other one: a pixel of the band whose
  // right neighbour is not, at most one of every two pixels of a scanned row.
  mMarquesParRangee = MarquesParRangee(mLargeur);
  const size_t rangees = mHauteur ? (mHauteur - 1) / mPasLignes + 1 : 0, marques = rangees * mMarquesParRangee;
  const uint64_t chemins = uint64_t{rangees} * mMarquesParRangee;
  mMarques16 = CMarquesContours<uint16_t>::Suffisent(chemins);
  AvecMarques([&](auto& m) { m.Preparer(marques, chemins); });
  mMemoire.mLignesBalayees.assign(mHauteur, 0);
  mMemoire.mRangees.resize(mHauteur);
  // Counted rather than divided: a division per row costs as much as the rest of the loop.
  for (unsigned v = 0, rangee = 0, reste = 0; v < mHauteur; ++v) {
    mMemoire.mLignesBalayees[v] = reste == 0;
    mMemoire.mRangees[v] = rangee;
    if (++reste == mPasLignes) {
      reste = 0;
      ++rangee;
    }
  }
}

CContoursBande::~CContoursBande()
{
  mMemoire.mCarteDesLeDebut = mPasMarches > kFoisRentableDesLeDebut * SeuilCarte();
  if (mLignesEssayees >= kLignesAEssayer) mMemoire.mLignesPayaient = LignesPayantes();
  AvecMarques([this](auto& m) { m.Terminer(mNombreContours); });
}

// The neighbours of pixel (u, v), of index i, that lie in the band: bit d for direction d.
inline __attribute__((always_inline)) unsigned CContoursBande::LireVoisins(unsigned u, unsigned v, size_t i) const
{
  if (__builtin_expect(u - 1 < mLargeur - 2 && v - 1 < mHauteur - 2, 1)) {
    return VoisinsDansBande(mPixels + i, mLargeur, mDansBande);
  }
  return LireVoisinsAuBord(u, v);
}

// On the image's border, some neighbours lie outside it, hence outside the band.
__attribute__((noinline)) unsigned CContoursBande::LireVoisinsAuBord(unsigned u, unsigned v) const
{
  unsigned voisins = 0;
  for (unsigned d = 0; d < 8; ++d) // unsigned wrap-around falls outside the image
    voisins |= static_cast<unsigned>(EstDansBande(u + kDu[d], v + kDv[d])) << d;
  return voisins;
}

// A first border is marked by its own path only: the state in which vpDot2 starts there belongs to
// one path. So no mark is read before it is written (a miss of the cache per mark); the start,
// marked before its walk, is noted again as the walk closes, with the same number.
inline void CContoursBande::Marquer(unsigned u, unsigned v, uint32_t contour)
{
  AvecMarques([i = IndexMarque(u, v), contour](auto& m) { m.Marquer(i, contour); });
}

const CContourSuivi& CContoursBande::SuivreNouveauContour(unsigned u, unsigned v)
{
  mCheminEnregistre = false;
  const uint32_t numero = mNombreContours++; // counted before its start is marked
  CContourSuivi& c = mDernierContour;
  c = kContourVierge; // a copy of a constant: no store of a field's default is read back wide
  c.mNumero = numero;
  size_t i = static_cast<size_t>(v) * mLargeur + u;
  // The map, once built, holds the pixel's neighbours in the line the walk reads next.
  const int premiere = kSuivante[kArriveeInitiale][mAvecCarte ? mMemoire.mCarte[i] : LireVoisins(u, v, i)];
  Marquer(u, v, numero);
  if (premiere < 0) {
    c.mIsole = true;
    return c;
  }

  // From there on the steps read their neighbours from the map, not from eight pixels each.
  if (!mAvecCarte && (mMemoire.mCarteDesLeDebut || CarteRentable(0, v))) ConstruireCarte();
  // On a run of candidates, the moments are summed along the walk, where they cost little more
  // than the walk; otherwise only for the paths that pass the size test.
  const bool avecMoments = mMesures * 2 > mSuivis + 8;
  const unsigned d0 = static_cast<unsigned>(premiere);
  // A walk without the map stops once it alone makes the map pay; it is made again on the map.
  if (!mAvecCarte && !(avecMoments ? Suivre<true>(u, v, i, d0, c) : Suivre<false>(u, v, i, d0, c))) ConstruireCarte();
  // On a texture the straight runs are too short to pay for looking for them. Where they did not
  // pay in the last search, the first walks (on a texture, one of them is often far the longest)
  // do not look for them; the next ones look again.
  const bool enLignes = mLignesEssayees < kLignesAEssayer
                          ? mMemoire.mLignesPayaient || mSuivis >= kSuivisSansLignesAEssayer
                          : LignesPayantes();
  if (mAvecCarte && enLignes)
    avecMoments ? SuivreSurCarte<true, true>(u, v, i, d0, c) : SuivreSurCarte<true, false>(u, v, i, d0, c);
  else if (mAvecCarte)
    avecMoments ? SuivreSurCarte<false, true>(u, v, i, d0, c) : SuivreSurCarte<false, false>(u, v, i, d0, c);
  ++mSuivis;
  return c;
}

// Whether the map pays for itself, with the walks made and pasEnCours steps of the one under way
// from row v: once the walks have made a step per kPixelsParPasAvantCarte pixels, or once the rows
// above this one promise twice as many.
bool CContoursBande::CarteRentable(size_t pasEnCours, unsigned v) const
{
  const size_t seuil = SeuilCarte();
  const size_t pas = mPasMarches + pasEnCours;
  return pas > seuil || (pas > seuil / 32 && pas * mHauteur / (v + 1) > 2 * seuil);
}

size_t CContoursBande::SeuilCarte() const
{
  return static_cast<size_t>(mLargeur) * mHauteur / kPixelsParPasAvantCarte;
}

void CContoursBande::ConstruireCarte()
{
  ConstruireCarteVoisins(mPixels, mLargeur, mHauteur, mNiveauMin, mNiveauMax, mMemoire.mCarte, mMemoire.mLignesCarte);
  mAvecCarte = true;
}

template <bool tAvecMoments>
bool CContoursBande::Suivre(unsigned u, unsigned v, size_t i, unsigned d0, CContourSuivi& c)
{
  unsigned pu = u, pv = v, d = d0;
  unsigned uMin = mLargeur, uMax = 0, vMin = mHauteur, vMax = 0;
  int64_t doubleSurface = 0;
  size_t pas = 0;
  // No path has more states than 8 per pixel; beyond that it would never close.
  const size_t borne = 8 * static_cast<size_t>(mLargeur) * mHauteur + 8;
  // What the loop reads lives in locals: its stores of directions (bytes) could otherwise alias
  // every member, which the compiler would then read again at each step.
  const unsigned char* const pixels = mPixels;
  const unsigned char* const bande = mDansBande;
  const unsigned largeur = mLargeur, hauteur = mHauteur;
  const long l = mLargeur;
  const unsigned char* const balayees = mMemoire.mLignesBalayees.data();
  const long* const decalagesSuivants = mMemoire.mDecalagesSuivants.data();
  PreparerChemin();
  std::vector<unsigned char>& chemin = mMemoire.mChemin;
  std::vector<uint64_t>& candidats = mMemoire.mCandidats;
  unsigned char* ecrit = chemin.data();
  // Every kPasEntreBilans steps (or when the record is full) the walk checks whether the map pays.
  const size_t kPasEntreBilans = 1024;
  const auto finDeTranche = [&]() {
    return chemin.data() + std::min(chemin.size(), static_cast<size_t>(ecrit - chemin.data()) + kPasEntreBilans);
  };
  unsigned char* fin = finDeTranche();
  uint64_t* candidat = candidats.data(); // never ahead of ecrit
  long decalage = mDecalage[d0];
  CSommeMoments somme;
  do {
    if (tAvecMoments) somme.AjouterPas(static_cast<int>(pu), static_cast<int>(pv), d);
    if (ecrit == fin) {
      const size_t n = static_cast<size_t>(ecrit - chemin.data());
      if (CarteRentable(n, v)) return false; // nothing marked or counted yet
      if (n == chemin.size()) {
        const size_t m = static_cast<size_t>(candidat - candidats.data());
        chemin.resize(2 * n);
        candidats.resize(2 * n);
        ecrit = chemin.data() + n;
        candidat = candidats.data() + m;
      }
      fin = finDeTranche();
    }
    *ecrit++ = static_cast<unsigned char>(d);
    // Twice vpDot2's surface increment: the trapezoid under the step.
    doubleSurface += kDu[d] * (2 * static_cast<int64_t>(pv) + kDv[d]);
    pu += kDu[d];
    pv += kDv[d];
    i += decalage;
    uMin = pu < uMin ? pu : uMin;
    uMax = pu > uMax ? pu : uMax;
    vMin = pv < vMin ? pv : vMin;
    vMax = pv > vMax ? pv : vMax;
    unsigned voisins;
    if (__builtin_expect(pu - 1 < largeur - 2 && pv - 1 < hauteur - 2, 1)) {
      const unsigned char* p = pixels + i;
      voisins = VoisinsDansBande(p, l, bande);
    } else {
      voisins = LireVoisinsAuBord(pu, pv);
    }
    const int suivante = kSuivante[d][voisins];
    decalage = decalagesSuivants[d * 256 + voisins];
    if (suivante < 0 || ++pas > borne) {
      c.mFerme = false;
      break;
    }
    d = static_cast<unsigned>(suivante);
    // A path is met again from a first border pixel only through the state in which vpDot2 starts
    // there: a pixel of a scanned row whose right neighbour is outside the band, left in the
    // direction of its first step. Noted without a branch (they come at random on a texture) and
    // marked after the walk.
    *candidat = static_cast<uint64_t>(pv) << 32 | pu;
    candidat += ((voisins & 1) == 0) & balayees[pv] & (suivante == kSuivante[kArriveeInitiale][voisins]);
  } while (pu != u || pv != v || d != d0);
  TerminerMarche(u, v, static_cast<size_t>(ecrit - chemin.data()), candidat, c);
  if (c.mFerme) {
    mMomentsPrets = tAvecMoments;
    mMomentsSansArrondi = false; // in vpDot2's order: not known
    mArrondiPossible = false;
    if (tAvecMoments) mMoments = somme.Moments();
  }
  c.mDoubleSurface = doubleSurface;
  c.mUMin = uMin;
  c.mUMax = uMax;
  c.mVMin = vMin;
  c.mVMax = vMax;
  return true;
}

// The same walk on the neighbour map, which gives each step's neighbours in one read; it takes a
// straight run of steps in one go: the pixels where vpDot2 goes on in the direction it arrived by
// are found by a loop whose reads do not wait on each other.
template <bool tEnLignes, bool tAvecMoments>
void CContoursBande::SuivreSurCarte(unsigned u, unsigned v, size_t i, unsigned d0, CContourSuivi& c)
{
#if TALVEX_DOTSEARCH_SSE2
  if (mPas16) return SuivreSurCarte<tEnLignes, tAvecMoments, CPasDeMarche16>(u, v, i, d0, c);
#endif
  SuivreSurCarte<tEnLignes, tAvecMoments, CPasDeMarche>(u, v, i, d0, c);
}

template <bool tEnLignes, bool tAvecMoments, class TPas>
void CContoursBande::SuivreSurCarte(unsigned u, unsigned v, size_t i, unsigned d0, CContourSuivi& c)
{
  const size_t depart = i;
  unsigned d = d0;
  // The pixel as row << 32 | column, moved by one addition (no step leaves the image, so neither
  // half wraps), and noted as such.
  uint64_t position = static_cast<uint64_t>(v) << 32 | u;
  int64_t doubleSurface = 0; // the straight runs' surface, and what pas summed
  const size_t borne = 8 * static_cast<size_t>(mLargeur) * mHauteur + 8;
  const unsigned char* const carte = mMemoire.mCarte.data(); // laid out as the pixels
  const unsigned char* const balayees = mMemoire.mLignesBalayees.data();
  const uint32_t* const rangees = mMemoire.mRangees.data();
  const unsigned pasLignes = mPasLignes;
  const long* const decalagesSuivants = mMemoire.mDecalagesSuivants.data();
  PreparerChemin();
  std::vector<unsigned char>& chemin = mMemoire.mChemin;
  std::vector<uint64_t>& candidats = mMemoire.mCandidats;
  unsigned char* ecrit = chemin.data();
  unsigned char* fin = ecrit + chemin.size();
  // The steps one at a time add their surface to doubleSurface at least every tranche steps.
  const size_t tranche = static_cast<size_t>(std::min<uint64_t>(SIZE_MAX, TPas::kPasEntreVidages));
  unsigned char* finTranche = ecrit + std::min(chemin.size(), tranche);
  uint64_t* candidat = candidats.data(); // never ahead of ecrit
  // Makes room for n more steps; false once the path has more states than any closed one.
  const auto agrandir = [&](size_t n) {
    const size_t longueur = static_cast<size_t>(ecrit - chemin.data());
    if (longueur > borne) return false;
    const size_t notes = static_cast<size_t>(candidat - candidats.data());
    const size_t limite = static_cast<size_t>(finTranche - chemin.data());
    chemin.resize(2 * (longueur + n));
    candidats.resize(chemin.size());
    ecrit = chemin.data() + longueur;
    fin = chemin.data() + chemin.size();
    finTranche = chemin.data() + limite;
    candidat = candidats.data() + notes;
    return true;
  };
  TPas pas(u, v, mLargeur, mHauteur);
  long decalage = mDecalage[d0];
  // On a texture: the tables of the direction the walk goes in, which the map's byte indexes.
  const long* suivants = decalagesSuivants + d0 * 256;
  const unsigned char* etats = kEtats.data() + d0 * 256;
  size_t lignes = 0, pasEnLignes = 0;
  CSommeSansArrondi somme;
  const auto colonne = [&]() { return static_cast<int>(static_cast<uint32_t>(position)); };
  const auto ligne = [&]() { return static_cast<int>(position >> 32); };
  bool sommePasSuivant = true; // the moments of the step after this point are still to add
  for (;;) {
    if (tEnLignes && (d & 1) == 0) {
      const unsigned masque = kMasqueToutDroit[d], motif = 1u << d;
      // The start ends the run when it lies on it in its own state.
      const size_t arret = d == d0 ? depart : SIZE_MAX;
      size_t k = i + static_cast<size_t>(decalage), j = 0;
      if (arret == SIZE_MAX) { // most runs: only the map ends them
        // Two pixels a turn: a pixel of the run has its next one in the image.
        const size_t deux = 2 * static_cast<size_t>(decalage);
        while ((carte[k] & masque) == motif) {
          if ((carte[k + static_cast<size_t>(decalage)] & masque) != motif) {
            k += static_cast<size_t>(decalage);
            ++j;
            break;
          }
          k += deux;
          j += 2;
        }
      } else {
        while ((carte[k] & masque) == motif && k != arret) {
          k += static_cast<size_t>(decalage);
          ++j;
        }
      }
      const bool ferme = k == arret && (carte[k] & masque) == motif;
      j += ferme;
      ++lignes;
      pasEnLignes += j;
      if (j != 0) {
        // With room for a block after the run: most runs are recorded in one store.
        if (static_cast<size_t>(fin - ecrit) <= j + 16 && !agrandir(j + 16)) {
          c.mFerme = false;
          break;
        }
#if TALVEX_DOTSEARCH_SSE2
        if (j <= 16)
          _mm_storeu_si128(reinterpret_cast<__m128i*>(ecrit), _mm_set1_epi8(static_cast<char>(d)));
        else
#endif
          std::memset(ecrit, static_cast<int>(d), j);
        ecrit += j;
        // Unless the path closes in the run, the step after it goes the same way: its sums go with
        // the run's.
        if (tAvecMoments) somme.AjouterLigne(colonne(), ligne(), d, ferme ? j : j + 1);
        sommePasSuivant = !tAvecMoments;
        const int64_t pv = static_cast<int64_t>(position >> 32);
        doubleSurface += (kDeuxDu[d] * pv + kDuDv[d]) * static_cast<int64_t>(j);
        // Going up, every pixel of the run leaves in the direction vpDot2 starts with, and its
        // right neighbour is outside the band (that is what kept the run going): on a scanned row
        // it is a first border of this path. No other straight run has one.
        if (d == 6) {
          const int64_t haut = pv - static_cast<int64_t>(j); // the run's rows: haut to pv - 1
          for (int64_t r = balayees[haut] ? haut : (rangees[haut] + 1) * static_cast<int64_t>(pasLignes); r < pv;
               r += pasLignes)
            *candidat++ = static_cast<uint64_t>(r) << 32 | static_cast<uint32_t>(position);
        }
        position += kPasPosition[d] * j;
        i += static_cast<size_t>(decalage) * j;
        pas.Sauter(d, static_cast<unsigned>(j));
        // The step after the run goes farther the same way: the box waits for it.
        if (ferme) {
          pas.Encadrer();
          break;
        }
      }
    }
    if (ecrit >= finTranche) {
      doubleSurface += pas.Vider();
      if (ecrit == fin && !agrandir(1)) {
        c.mFerme = false;
        break;
      }
      finTranche = ecrit + std::min(static_cast<size_t>(fin - ecrit), tranche);
    }
    *ecrit++ = static_cast<unsigned char>(d);
    if (tAvecMoments && sommePasSuivant) somme.AjouterPas(colonne(), ligne(), d);
    sommePasSuivant = true;
    pas.Avancer(d);
    position += kPasPosition[d];
    unsigned etat;
    if (tEnLignes) { // few steps between the runs: fewer instructions
      const size_t index = d * 256 + LireApres(carte, carte + i, decalage);
      i += static_cast<size_t>(decalage);
      decalage = decalagesSuivants[index];
      etat = kEtats[index];
    } else { // each step waits on the one before: no addition between the reads
      const size_t voisins = LireApres(carte, carte + i, decalage);
      i += static_cast<size_t>(decalage);
      decalage = suivants[voisins];
      etat = etats[voisins];
    }
    if (etat & kSansSuite) {
      c.mFerme = false;
      break;
    }
    d = etat & 7;
    if (!tEnLignes) {
      suivants = decalagesSuivants + d * 256;
      etats = kEtats.data() + d * 256;
    }
    *candidat = position;
    candidat += (etat >> 3) & balayees[position >> 32];
    if (i == depart && d == d0) break;
  }
  doubleSurface += pas.Vider();
  mLignesEssayees += lignes;
  mPasEnLignes += pasEnLignes;
  TerminerMarche(u, v, static_cast<size_t>(ecrit - chemin.data()), candidat, c);
  if (c.mFerme) {
    // Summed along the walk, the moments are ready unless some addition could round.
    mMomentsPrets = tAvecMoments && somme.Moments(mMoments);
    mMomentsSansArrondi = mMomentsPrets;
    mArrondiPossible = tAvecMoments && !mMomentsPrets;
  }
  c.mDoubleSurface = doubleSurface;
  pas.Boite(c.mUMin, c.mUMax, c.mVMin, c.mVMax);
}

// Room for a walk's record and notes: as much as the last one had, and 4096 steps at least.
void CContoursBande::PreparerChemin()
{
  if (mMemoire.mChemin.size() < 4096) mMemoire.mChemin.resize(4096);
  mMemoire.mCandidats.resize(mMemoire.mChemin.size());
}

// Ends the walk from (u, v) that made pas steps: marks the first borders it noted (up to finNotes)
// as on its path, and keeps its record when it closed.
void CContoursBande::TerminerMarche(unsigned u, unsigned v, size_t pas, const uint64_t* finNotes,
                                    const CContourSuivi& c)
{
  mPasMarches += pas;
  const uint64_t* const notes = mMemoire.mCandidats.data();
  AvecMarques(
    [&](auto& m) { m.MarquerNotes(notes, finNotes, mMemoire.mRangees.data(), mMarquesParRangee, c.mNumero); });
  if (!c.mFerme) return;
  mCheminEnregistre = true;
  mCheminU = u;
  mCheminV = v;
  mLongueurChemin = pas;
}

CMomentsContour CContoursBande::MesurerMoments(unsigned u, unsigned v)
{
  std::vector<unsigned char>& chemin = mMemoire.mChemin;
  const bool cheminConnu = mCheminEnregistre && mCheminU == u && mCheminV == v;
  mMesures += cheminConnu;
  if (cheminConnu && mMomentsPrets) {
    mDerniersSansArrondi = mMomentsSansArrondi;
    return mMoments;
  }
  if (!cheminConnu) {
    chemin.clear();
    size_t i = static_cast<size_t>(v) * mLargeur + u;
    const unsigned d0 = static_cast<unsigned>(kSuivante[kArriveeInitiale][LireVoisins(u, v, i)]);
    unsigned pu = u, pv = v, d = d0;
    do {
      chemin.push_back(static_cast<unsigned char>(d));
      pu += kDu[d];
      pv += kDv[d];
      i += mDecalage[d];
      d = static_cast<unsigned>(kSuivante[d][LireVoisins(pu, pv, i)]);
    } while (pu != u || pv != v || d != d0);
    mCheminEnregistre = true;
    mCheminU = u;
    mCheminV = v;
    mLongueurChemin = chemin.size();
    mMomentsPrets = false;
    mArrondiPossible = false;
  }
  // Where no addition rounds, in any order: a straight run at a time where runs pay, else several
  // steps side by side (on a texture, where runs are rare and the directions come at random).
  CMomentsContour m;
  mDerniersSansArrondi =
    !(cheminConnu && mArrondiPossible) &&
    (LignesPayantes()
       ? SommerCheminSansArrondi(static_cast<int>(u), static_cast<int>(v), chemin.data(), mLongueurChemin, m)
       : SommerCheminParBlocs(static_cast<int>(u), static_cast<int>(v), chemin.data(), mLongueurChemin, m));
  if (mDerniersSansArrondi) return m;
  return SommerChemin(static_cast<int>(u), static_cast<int>(v), chemin.data(), mLongueurChemin);
}
