#include <legdrive/CGoughArt.h>

#include <legdrive/apci3120_cards.h>

#include <algorithm>
#include <cstdio>
#include <limits>

namespace
{

constexpr int kVoiesLecture[6] = {1, 4, 5, 12, 14, 9};
constexpr int kVoiesEcriture[6] = {0, 5, 4, 3, 2, 1};

} // namespace

CGoughArt::CGoughArt()
{
  // The maps are constants: set from the start, so that no operation ever reads an unset channel.
  std::copy(kVoiesLecture, kVoiesLecture + 6, mVoiesLecture);
  std::copy(kVoiesEcriture, kVoiesEcriture + 6, mVoiesEcriture);
  // No position command yet: not-a-number says so.
  std::fill(mCodesSortie, mCodesSortie + 6, std::numeric_limits<float>::quiet_NaN());
  std::fill(mPositionsCibles, mPositionsCibles + 6, std::numeric_limits<double>::quiet_NaN());
  std::fill(mVitesses, mVitesses + 6, 0.0);
}

CGoughArt::CGoughArt(const CGoughParamArt* params) : CGoughArt()
{
  std::copy(params, params + 6, mParam);
}

CGoughArt::CGoughArt(const CGoughParamArt& param) : CGoughArt()
{
  std::fill(mParam, mParam + 6, param);
}

CGoughArt::~CGoughArt()
{
  // The loop thread uses the object until it sees the flag: it must be gone before the object.
  ArreterVitesseArticulaire();
  AttendreFinBoucle();
}

int CGoughArt::Ouvrir()
{
  // The loop reads the cards every period: it must be gone before they are replaced.
  ArreterVitesseArticulaire();
  AttendreFinBoucle();
  int* table = nullptr;
  const int nombre = apci3120_find_cards(&table);
  // Finding nothing keeps the cards found before: they may still work.
  if (table != nullptr && nombre > 0) mCartes.Adopter(table, nombre);
  std::printf("total: %d cards\n", nombre);
  std::copy(kVoiesLecture, kVoiesLecture + 6, mVoiesLecture);
  std::copy(kVoiesEcriture, kVoiesEcriture + 6, mVoiesEcriture);
  return 0;
}

void CGoughArt::Fermer() {}
