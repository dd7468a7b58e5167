/*
 * Makes a uniquely named directory with mkdtemp and deletes its whole tree on destruction.
 */
#include "CDossierTemporaire.h"

#include <cstdlib>
#include <filesystem>
#include <stdexcept>

CDossierTemporaire::CDossierTemporaire()
{
  std::string modele = (std::filesystem::temp_directory_path() / "talvex-test-").string() + "XXXXXX";
  if (mkdtemp(modele.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  mChemin = modele;
}

CDossierTemporaire::~CDossierTemporaire()
{
  // With an error code, a filesystem error does not throw out of the destructor.
  std::error_code ignoree;
  std::filesystem::remove_all(mChemin, ignoree);
}
