#pragma once

#include <string>

// A new empty directory under the temporary directory, removed with its files by the destructor.
class CDossierTemporaire
{
public:
  CDossierTemporaire();
  ~CDossierTemporaire();
  CDossierTemporaire(const CDossierTemporaire&) = delete;
  CDossierTemporaire& operator=(const CDossierTemporaire&) = delete;
  const std::string& LireChemin() const { return mChemin; }

private:
  std::string mChemin;
};
