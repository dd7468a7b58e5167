#pragma once
// Captures what the process writes on standard output and standard error, at the descriptors, so that
// printf, puts, perror and the standard streams are all caught, from every thread. A sanitizer's
// report is not captured: it goes to the standard error the capture replaced, since the process ends
// with it.

#include <string>

class CCaptureSorties {
public:
  CCaptureSorties();
  ~CCaptureSorties();
  CCaptureSorties(const CCaptureSorties&) = delete;
  CCaptureSorties& operator=(const CCaptureSorties&) = delete;

  // Ends the capture; LireSortie and LireErreurs then hold what was written.
  void Arreter();
  const std::string& LireSortie() const { return mSortie; }
  const std::string& LireErreurs() const { return mErreurs; }

private:
  struct CRedirection {
    int mCible = -1;
    int mSauvegarde = -1;
    int mFichier = -1;
  };
  static CRedirection Rediriger(int cible);
  static std::string Retablir(CRedirection& redirection);

  CRedirection mRedirectionSortie;
  CRedirection mRedirectionErreur;
  bool mEnCours = true;
  std::string mSortie;
  std::string mErreurs;
};

// In a child forked while a capture runs: its sanitizer reports go to its own standard error, and
// captures it starts are its own.
void OublierCapturesDansEnfant();

// The text read back from a descriptor of a file, from its start.
std::string LireTout(int fd);
