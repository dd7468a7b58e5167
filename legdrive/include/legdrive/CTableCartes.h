#pragma once

#include <sys/types.h>

#include <vector>

// Owner of the descriptor table that apci3120_find_cards hands over: closes the descriptors and frees
// the table when released. A descriptor is closed only while it still refers to the card it was
// adopted for: one closed underneath and reused by another file is left alone.
class CTableCartes
{
public:
  CTableCartes() = default;
  ~CTableCartes();
  CTableCartes(const CTableCartes&) = delete;
  CTableCartes& operator=(const CTableCartes&) = delete;

  // Takes over a table of `taille` slots (null for none), releasing the one held before.
  void Adopter(int* table, int taille);
  // Closes every descriptor that is still its card and frees the table.
  void Liberer();
  // The descriptor in slot `emplacement`, or -1 when that slot holds none or does not exist.
  int Descripteur(int emplacement) const;
  int Taille() const { return mTaille; }

private:
  // What fstat said of a slot's descriptor when the table was adopted.
  struct CIdentite
  {
    bool mConnue = false;
    dev_t mDev = 0;
    ino_t mIno = 0;
    dev_t mRdev = 0;
    mode_t mType = 0;
  };
  static CIdentite IdentiteDe(int fd);
  static bool MemeFichier(const CIdentite& a, const CIdentite& b);

  int* mTable = nullptr;
  int mTaille = 0;
  std::vector<CIdentite> mIdentites;
};
