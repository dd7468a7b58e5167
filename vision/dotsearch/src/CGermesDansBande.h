#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "VoiesProcesseur.h"

#if TALVEX_DOTSEARCH_SSE2
#include <emmintrin.h>
#endif

// Per byte of bits: how many of its seven pairs of neighbours differ (low 16 bits), how many of
// its bits are set (high 16 bits).
struct CComptesOctet
{
  uint32_t mComptes[256];
  constexpr CComptesOctet() : mComptes()
  {
    for (unsigned b = 0; b < 256; ++b) {
      for (unsigned x = (b ^ (b >> 1)) & 0x7F; x != 0; x &= x - 1) ++mComptes[b];
      for (unsigned x = b; x != 0; x &= x - 1) mComptes[b] += 1u << 16;
    }
  }
};
inline constexpr CComptesOctet kComptesOctet{};

// The germs of a scanned row that lie in the grey-level band, found without a branch per germ:
// on a texture one germ in two lies in the band, at random, which no branch predicts. The row's
// pixels in the band are a bit each; the germs every pas columns from u are read 57 at a time.
// Where the band changes less often along the row, or covers little or most of it, a test per
// germ costs less: its branch is predicted, and the next germ is known before the test ends.
class CGermesDansBande
{
public:
  CGermesDansBande(unsigned largeur, unsigned pas, std::vector<uint8_t>& bits)
    : mLargeur(largeur), mPas(pas ? pas : 1), mBits(bits)
  {
    // A window of 64 bits shifted by at most 7 holds 57 of them.
    for (unsigned k = 0; k <= kFenetre; k += mPas) mMotif |= uint64_t{1} << k;
    mSaut = (kFenetre / mPas + 1) * mPas;
    // Room for a window read from the last pixel; the bits past the row stay 0 (outside).
    mBits.assign((static_cast<size_t>(largeur) + 7) / 8 + 8, 0);
  }

  // The row's pixels: p lies in the band when dansBande[p], or (when parBlocs) when p - niveauMin,
  // wrapping around, is at most niveauMax - niveauMin.
  void Preparer(const unsigned char* ligne, const unsigned char* dansBande, [[maybe_unused]] bool parBlocs,
                [[maybe_unused]] unsigned niveauMin, [[maybe_unused]] unsigned niveauMax)
  {
    uint8_t* bits = mBits.data();
    unsigned u = 0;
#if TALVEX_DOTSEARCH_SSE2
    if (parBlocs) {
      const __m128i decalage = _mm_set1_epi8(static_cast<char>(niveauMin));
      const __m128i etendue = _mm_set1_epi8(static_cast<char>(niveauMax - niveauMin));
      for (; u + 16 <= mLargeur; u += 16) {
        const __m128i x = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(ligne + u)), decalage);
        const uint16_t dedans =
          static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_subs_epu8(x, etendue), _mm_setzero_si128())));
        bits[u / 8] = static_cast<uint8_t>(dedans); // pixel u + k at bit k of byte u / 8 + k / 8
        bits[u / 8 + 1] = static_cast<uint8_t>(dedans >> 8);
      }
    }
#endif
    for (; u < mLargeur; u += 8) {
      unsigned octet = 0;
      for (unsigned k = 0; k < 8 && u + k < mLargeur; ++k) octet |= static_cast<unsigned>(dansBande[ligne[u + k]]) << k;
      bits[u / 8] = static_cast<uint8_t>(octet);
    }
    // The changes between neighbours within a byte (about one in eight is missed, between bytes),
    // and the pixels in the band; both counts stay below 2^16 over 4096 bytes.
    size_t changements = 0, dedans = 0;
    for (size_t debut = 0, octets = (mLargeur + 7) / 8; debut < octets; debut += 4096) {
      uint32_t comptes = 0;
      for (size_t k = debut; k < std::min(octets, debut + 4096); ++k) comptes += kComptesOctet.mComptes[bits[k]];
      changements += comptes & 0xFFFF;
      dedans += comptes >> 16;
    }
    const size_t largeur = mLargeur;
    mImprevisible = changements * 4 * mPas > largeur && dedans * 4 > largeur && dedans * 4 < 3 * largeur;
    mLoin = changements * 8 * mPas <= largeur || dedans * 16 <= largeur || dedans * 16 >= 15 * largeur;
  }

  // Whether the band changes, along the row, more often than every fourth germ (a test per germ
  // would then miss its prediction often enough to cost more than the bits), and holds a quarter
  // to three quarters of it.
  bool Imprevisible() const
  {
    return mImprevisible;
  }
  // How many scanned rows may go by before another row is looked at: more after one far from it.
  unsigned RangeesAvantDeRevoir() const
  {
    return mImprevisible ? 1 : mLoin ? 64 : 16;
  }

  // The first of the germs u, u + pas, u + 2 pas ... that lies in the band, or the row's width.
  unsigned Prochain(uint64_t u) const
  {
    while (u < mLargeur) {
      const uint64_t fenetre = Fenetre(static_cast<unsigned>(u)) & mMotif;
      if (fenetre != 0) return static_cast<unsigned>(u) + static_cast<unsigned>(__builtin_ctzll(fenetre));
      u += mSaut;
    }
    return mLargeur;
  }

  // How many pixels of the band follow u on its row without a gap, read 57 at a time.
  size_t DansBandeApres(unsigned u) const
  {
    size_t n = 0;
    for (;;) {
      // The first pixel out of the band (the bits past the row are 0), or 57 when the window's 57
      // bits are all in it (a window read from a byte's first pixel has no 0 bit above them).
      const uint64_t dehors = ~Fenetre(static_cast<unsigned>(u + 1 + n)) | uint64_t{1} << (kFenetre + 1);
      const unsigned longueur = static_cast<unsigned>(__builtin_ctzll(dehors));
      if (longueur <= kFenetre) return n + longueur;
      n += kFenetre + 1;
    }
  }
  // The first of the germs u + pas, u + 2 pas ... past u + apres that lies in the band, or the
  // row's width: where the grid goes on after a germ u whose run of the band it passes over. From
  // the window of bits at u, without the division that gives the last germ on the run.
  unsigned ProchainApres(unsigned u, size_t apres) const
  {
    if (apres >= kFenetre) return Prochain(uint64_t{u} + (uint64_t{apres} / mPas + 1) * mPas);
    const uint64_t suivants = Fenetre(u) & mMotif & (~uint64_t{0} << (apres + 1));
    if (suivants != 0) return u + static_cast<unsigned>(__builtin_ctzll(suivants));
    return Prochain(uint64_t{u} + mSaut);
  }

private:
  static constexpr unsigned kFenetre = 56;

  // The bits of pixels u to u + 56, from bit 0 on.
  uint64_t Fenetre(unsigned u) const
  {
    const uint8_t* octets = mBits.data() + u / 8;
    uint64_t fenetre = 0;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    std::memcpy(&fenetre, octets, sizeof fenetre);
#else
    for (unsigned k = 0; k < 8; ++k) fenetre |= static_cast<uint64_t>(octets[k]) << (8 * k);
#endif
    return fenetre >> (u % 8);
  }

  unsigned mLargeur, mPas;
  uint64_t mMotif = 0;
  unsigned mSaut = 0;
  bool mImprevisible = false, mLoin = false;
  std::vector<uint8_t>& mBits;
};
