/*
 * Owns a malloc'ed array of file descriptors and the fstat identity each one had when adopted.
 * Liberer closes a descriptor only while that identity still matches, then frees the array;
 * Adopter and the destructor both go through it.
 */
#include <legdrive/CTableCartes.h>

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

CTableCartes::~CTableCartes()
{
  Liberer();
}

CTableCartes::CIdentite CTableCartes::IdentiteDe(int fd)
{
  CIdentite identite;
  struct stat etat;
  if (fd < 0 || fstat(fd, &etat) != 0) return identite;
  identite.mConnue = true;
  identite.mDev = etat.st_dev;
  identite.mIno = etat.st_ino;
  identite.mRdev = etat.st_rdev;
  identite.mType = etat.st_mode & S_IFMT;
  return identite;
}

// An unknown identity matches nothing, not even another unknown one, so a descriptor whose fstat
// failed is left open.
bool CTableCartes::MemeFichier(const CIdentite& a, const CIdentite& b)
{
  return a.mConnue && b.mConnue && a.mDev == b.mDev && a.mIno == b.mIno && a.mRdev == b.mRdev && a.mType == b.mType;
}

void CTableCartes::Adopter(int* table, int taille)
{
  // Must come first: mTable and mTaille still describe the old table here.
  Liberer();
  mTable = table;
  mTaille = table ? taille : 0;
  mIdentites.resize(static_cast<std::size_t>(mTaille));
  for (int i = 0; i < mTaille; ++i) mIdentites[static_cast<std::size_t>(i)] = IdentiteDe(mTable[i]);
}

void CTableCartes::Liberer()
{
  for (int i = 0; i < mTaille; ++i) {
    // A number closed underneath the drive may now be another file of the program's: not ours to close.
    if (mTable[i] >= 0 && MemeFichier(mIdentites[static_cast<std::size_t>(i)], IdentiteDe(mTable[i]))) {
      close(mTable[i]);
    }
  }
  std::free(mTable);
  mTable = nullptr;
  mTaille = 0;
  mIdentites.clear();
}

int CTableCartes::Descripteur(int emplacement) const
{
  if (emplacement < 0 || emplacement >= mTaille) return -1;
  return mTable[emplacement];
}
