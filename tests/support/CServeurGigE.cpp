/*
 * Runs the camera server as a child process: construction returns once its serving line appears on
 * standard output, and stopping it ends with its report file being parsed.
 */
#include "CServeurGigE.h"

#include <chrono>
#include <csignal>
#include <stdexcept>

namespace
{
using namespace std::chrono_literals;
constexpr auto kDelai = 280s; // the server may wait its turn behind another run's (240 s at most)
} // namespace

CServeurGigE::CServeurGigE(std::vector<std::string> options) : mRapport(mDossier.LireChemin() + "/report")
{
  std::vector<std::string> argv{TALVEX_GIGE_CAMERA, "--report", mRapport, "--lifetime", "600"};
  argv.insert(argv.end(), options.begin(), options.end());
  mServeur = std::make_unique<CProcessus>(argv);
  if (!mServeur->AttendreSortie("talvex-gige-camera: serving ", kDelai)) {
    throw std::runtime_error("the fake GigE Vision camera did not start: " + mServeur->LireErreurs());
  }
}

CRapportCamera CServeurGigE::Arreter()
{
  // Once mServeur is reset, a further call, such as the destructor's, only reads the report again.
  if (mServeur) {
    mServeur->EnvoyerSignal(SIGTERM);
    const int statut = mServeur->Attendre(kDelai);
    mServeur.reset();
    // A failed exit gives a default report, with lu false.
    if (statut != 0) {
      return CRapportCamera{};
    }
  }
  return LireRapportCamera(mRapport);
}

CServeurGigE::~CServeurGigE()
{
  Arreter();
}
