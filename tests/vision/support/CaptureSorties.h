#pragma once

#include <string>

// Standard output and error of the process sent to files while the object lives, so that a
// test can read what was printed (also by other threads).
class CCaptureSorties
{
public:
  CCaptureSorties();
  ~CCaptureSorties();
  CCaptureSorties(const CCaptureSorties&) = delete;
  CCaptureSorties& operator=(const CCaptureSorties&) = delete;

  std::string Sortie() const;
  std::string Erreurs() const;

private:
  int mSortieOrigine = -1;
  int mErreursOrigine = -1;
  std::string mFichierSortie;
  std::string mFichierErreurs;
};
