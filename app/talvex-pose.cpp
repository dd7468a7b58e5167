// talvex-pose: the plate's pose from the target's dots, frame after frame, as CSV.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include <unistd.h>

#include <goughkin/CCinematiqueGough.h>
#include <goughkin/CGeometrieGough.h>
#include <goughkin/CLecteurReglages.h>
#include <opencv2/core/utils/logger.hpp>
#include <scene/LectureScene.h>

#include "ArretSurSignal.h"
#include "CCameraRelecture.h"
#include "CEstimateurPose.h"
#include "COptionsPose.h"
#include "CVision.h"
#include "CameraPose.h"
#include "ChoixCamera.h"
#include "Console.h"
#include "FinAbrupte.h"
#include "JournalPose.h"

namespace
{
const int kStatutEntreeInvalide = 2;
const int kStatutSuiviArrete = 255;
const std::chrono::seconds kPeriodeResume{1};

int Refuser(const std::string& raison)
{
  EcrireEtVider(stderr, "talvex-pose: " + raison + " (see talvex-pose --help)\n");
  return kStatutEntreeInvalide;
}

// Where the CSV goes; a line that cannot be written ends the run, as talvex's lost reports do.
class CSortieCsv
{
public:
  CSortieCsv(std::FILE* flux, std::string nom) : mFlux(flux), mNom(std::move(nom)) {}
  ~CSortieCsv() { std::fclose(mFlux); }
  CSortieCsv(const CSortieCsv&) = delete;
  CSortieCsv& operator=(const CSortieCsv&) = delete;

  void Ecrire(const std::string& ligne)
  {
    errno = 0;
    if (std::fwrite(ligne.data(), 1, ligne.size(), mFlux) != ligne.size() || std::fflush(mFlux) != 0) {
      const int erreur = errno != 0 ? errno : EIO;
      EcrireEtVider(stderr, "talvex-pose: cannot write to " + mNom + ": " + std::strerror(erreur) + "\n");
      LibererAvantFin();          // the camera, not left taken
      _exit(kStatutSortiePerdue); // the tracking thread may still use what exit would destroy
    }
  }

private:
  std::FILE* mFlux;
  std::string mNom;
};
} // namespace

int main(int argc, char** argv)
{
  PreparerConsole();
  InstallerArretSurSignal();
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  COptionsPose options;
  try {
    options = AnalyserOptionsPose(argc, argv);
  } catch (const CErreurOptions& e) {
    return Refuser(e.what());
  }
  if (options.aide) {
    EcrireEtVider(stdout, kAidePose);
    VerifierSortie();
    return 0;
  }

  // The lab's geometry: the platform's home, then the camera and the target around it.
  std::unique_ptr<CEstimateurPose> estimateur;
  try {
    const CCinematiqueGough cinematique(options.geometrie.empty() ? CGeometrieGough()
                                                                  : LireGeometrie(options.geometrie));
    const scene::CSceneLabo lieu = options.geometrie.empty()
                                     ? scene::FormerSceneParDefaut(cinematique.PoseRepos())
                                     : scene::LireScene(options.geometrie, cinematique.PoseRepos());
    estimateur = std::make_unique<CEstimateurPose>(lieu.mCamera, lieu.mCible);
  } catch (const std::exception& e) {
    return Refuser(e.what());
  }
  const size_t nombreDisques = estimateur->Cible().mDisques.size();

  // The footage is checked before the CSV is created: a refusal leaves no file behind.
  std::unique_ptr<CCamera> camera;
  try {
    camera = CreerCameraPose(options);
  } catch (const CErreurRelecture& e) {
    return Refuser(e.what());
  } catch (const CErreurChoixCamera& e) {
    EcrireEtVider(stderr, std::string("talvex-pose: ") + e.what() + "\n");
    return kStatutSuiviArrete;
  }

  // The tracker's own messages (its prompt, the reference dot) go to standard error, so that
  // standard output is the CSV's alone, or holds nothing when the CSV goes to a file.
  std::unique_ptr<CSortieCsv> csv;
  if (options.csv.empty()) {
    const int fd = dup(STDOUT_FILENO);
    std::FILE* flux = fd >= 0 ? fdopen(fd, "w") : nullptr;
    if (flux == nullptr) {
      return Refuser(std::string("cannot set standard output apart: ") + std::strerror(errno));
    }
    csv = std::make_unique<CSortieCsv>(flux, "standard output");
  } else {
    std::FILE* flux = std::fopen(options.csv.c_str(), "w");
    if (flux == nullptr) {
      return Refuser("cannot create " + options.csv + ": " + std::strerror(errno));
    }
    csv = std::make_unique<CSortieCsv>(flux, options.csv);
  }
  std::fflush(stdout);
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    return Refuser(std::string("cannot send the tracker's messages to standard error: ") + std::strerror(errno));
  }

  std::mutex mutexFin;
  std::condition_variable fin;
  bool assez = false;
  {
    CVision vision(std::move(camera));
    CResumePose resume;
    const auto debut = std::chrono::steady_clock::now();
    auto prochainResume = debut + kPeriodeResume;
    vision.FixerObservateur([&](const std::list<vpDot2>& dots, double instant) {
      if (options.images > 0 && resume.Images() >= options.images) {
        return; // the frames that come before the loop stops
      }
      std::vector<CPointImage> points;
      for (const vpDot2& dot : dots) {
        points.push_back({dot.getCog().get_u(), dot.getCog().get_v()});
      }
      const CPoseMesuree pose = estimateur->Estimer(points);
      const auto maintenant = std::chrono::steady_clock::now();
      if (std::isnan(instant)) { // a camera that gives no time: the time since the start
        instant = std::chrono::duration<double>(maintenant - debut).count();
      }
      csv->Ecrire(LigneCsvPose(instant, points, pose, nombreDisques));
      resume.Compter(pose);
      if (maintenant >= prochainResume) {
        EcrireEtVider(stderr, "talvex-pose: " + resume.Ligne() + "\n");
        prochainResume = maintenant + kPeriodeResume;
      }
      if (options.images > 0 && resume.Images() >= options.images) {
        std::lock_guard<std::mutex> verrou(mutexFin);
        assez = true;
        fin.notify_all();
      }
    });

    if (vision.InitCamera() != 0) {
      std::exit(-1);
    }
    csv->Ecrire(EnteteCsvPose(nombreDisques));
    if (vision.LancerSuivi() != 0) {
      return kStatutSuiviArrete;
    }
    {
      // The end: enough frames, or the tracking loop stopped of itself (the camera stopped).
      std::unique_lock<std::mutex> verrou(mutexFin);
      while (!assez && !vision.SuiviTermine()) {
        fin.wait_for(verrou, std::chrono::milliseconds(20));
      }
    }
    vision.ArreterSuivi();
    EcrireEtVider(stderr, "talvex-pose: " + resume.Ligne() + "\n");
  }
  VerifierSortie();
  return 0;
}
