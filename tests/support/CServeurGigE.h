#pragma once

#include <memory>
#include <string>
#include <vector>

#include "CDossierTemporaire.h"
#include "CProcessus.h"
#include "CRapportCamera.h"

// The fake GigE Vision camera server (sim/gige) on 127.0.0.1, started with the given options
// (talvex-gige-camera --help), its report in a directory of its own. Only one runs at a time on the
// machine: the tests that start one share a CTest resource lock.
class CServeurGigE
{
public:
  // Waits until the server answers; throws when it does not start.
  explicit CServeurGigE(std::vector<std::string> options = {});
  // Stops the server (SIGTERM) and reads its report; the destructor stops it too.
  CRapportCamera Arreter();
  ~CServeurGigE();
  CServeurGigE(const CServeurGigE&) = delete;
  CServeurGigE& operator=(const CServeurGigE&) = delete;

  // The camera's device ID for Aravis: its address.
  static constexpr const char* kAdresse = "127.0.0.1";

private:
  CDossierTemporaire mDossier;
  std::string mRapport;
  std::unique_ptr<CProcessus> mServeur;
};
