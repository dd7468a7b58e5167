#include <legdrive/CTableCartes.h>

#include <cstdlib>
#include <unistd.h>

CTableCartes::~CTableCartes() { Liberer(); }

void CTableCartes::Adopter(int* table, int taille) {
  Liberer();
  mTable = table;
  mTaille = table ? taille : 0;
}

void CTableCartes::Liberer() {
  for (int i = 0; i < mTaille; ++i) {
    if (mTable[i] >= 0) close(mTable[i]);
  }
  std::free(mTable);
  mTable = nullptr;
  mTaille = 0;
}

int CTableCartes::Descripteur(int emplacement) const {
  if (emplacement < 0 || emplacement >= mTaille) return -1;
  return mTable[emplacement];
}
