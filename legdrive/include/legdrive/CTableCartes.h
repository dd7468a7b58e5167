#pragma once

// Owner of the descriptor table that apci3120_find_cards hands over: closes the descriptors and frees
// the table when released.
class CTableCartes {
public:
  CTableCartes() = default;
  ~CTableCartes();
  CTableCartes(const CTableCartes&) = delete;
  CTableCartes& operator=(const CTableCartes&) = delete;

  // Takes over a table of `taille` slots (null for none), releasing the one held before.
  void Adopter(int* table, int taille);
  // Closes every descriptor held and frees the table.
  void Liberer();
  // The descriptor in slot `emplacement`, or -1 when that slot holds none or does not exist.
  int Descripteur(int emplacement) const;
  int Taille() const { return mTaille; }

private:
  int* mTable = nullptr;
  int mTaille = 0;
};
