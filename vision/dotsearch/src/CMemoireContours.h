#pragma once

#include <cstdint>
#include <vector>

#include "CDotsRetenus.h"
#include "CMarquesContours.h"
#include "RechercheDots.h"

// Reusable memory of the contour follower, kept from one frame to the next so that a search
// allocates nothing once the sizes have settled.
struct CMemoireContours
{
  // Per two pixels of the scanned rows: the number of the path from the first border among them in
  // this search. In 16 bits where the search cannot number more paths than they hold, else in 32.
  CMarquesContours<uint16_t> mMarques16;
  CMarquesContours<uint32_t> mMarques32;
  std::vector<unsigned char> mChemin;         // the directions of the last path followed, and room
  std::vector<unsigned char> mLignesBalayees; // per row: 1 on the rows that the grid scans
  std::vector<uint32_t> mRangees;             // per row: the scanned rows above it (its row of marks)
  std::vector<uint64_t> mCandidats;           // the states of the last path that get a mark
  std::vector<unsigned char> mCarte;          // per pixel: its neighbours in the band (CarteVoisins.h)
  std::vector<unsigned char> mLignesCarte;    // the working memory of the map
  std::vector<unsigned char> mVerdicts;       // per contour: what the search made of it
  std::vector<uint8_t> mBitsGermes;           // the scanned row's pixels in the band, a bit each
  // The last search's walks paid for the neighbour map many times over: the next one, likely on a
  // frame of the same scene, builds it at its first walk.
  bool mCarteDesLeDebut = false;
  // The last search's straight runs paid for looking for them (CContoursBande::SuivreNouveauContour).
  bool mLignesPayaient = true;
  // Per arrival direction and set of neighbours: the pixel offset of the step that vpDot2 takes
  // next, for images mLargeurDecalages wide (read along with the direction, not after it).
  std::vector<long> mDecalagesSuivants;
  unsigned mLargeurDecalages = 0;
  CComptesArithmetiques mComptes;   // what this thread's searches found both ways
  CMemoireDotsRetenus mDotsRetenus; // the grid of the dots the search has retained
};
