// talvex-replay: the talvex run on recorded footage instead of the lab camera.
#include <cstdio>
#include <memory>

#include <opencv2/core/utils/logger.hpp>

#include "CCameraCapture.h"
#include "CCameraRelecture.h"
#include "CVision.h"
#include "Console.h"
#include "COptionsRelecture.h"
#include "PiloteSuivi.h"

namespace
{
// Plays recorded footage through the tracker: the options choose the footage camera, which a
// capture camera wraps when a capture is asked for, and CVision receives the result for
// PiloterSuivi to drive. Refused options, footage or capture settings end with status 2 before
// tracking starts; a failed capture gives 4 after it.
const int kStatutEntreeInvalide = 2;
const int kStatutCaptureEchouee = 4;

int Refuser(const std::string& raison)
{
  EcrireEtVider(stderr, "talvex-replay: " + raison + " (see talvex-replay --help)\n");
  return kStatutEntreeInvalide;
}
} // namespace

int main(int argc, char** argv)
{
  PreparerConsole();
  // OpenCV, which reads the video files, would add its own warnings to the one-line errors.
  cv::utils::logging::setLogLevel(cv::utils::logging::LOG_LEVEL_SILENT);
  COptionsRelecture options;
  try {
    options = AnalyserOptions(argc, argv);
  } catch (const CErreurOptions& e) {
    return Refuser(e.what());
  }
  if (options.aide) {
    EcrireEtVider(stdout, kAideRelecture);
    VerifierSortie();
    return 0;
  }

  std::unique_ptr<CCamera> camera;
  try {
    camera = std::make_unique<CCameraRelecture>(options.motif, options.imagesParSeconde, options.boucler);
  } catch (const CErreurRelecture& e) {
    return Refuser(e.what());
  }
  // Non-owning pointer, kept because ownership of the wrapper moves to camera and then to vision.
  // It stays null without a capture.
  CCameraCapture* capture = nullptr;
  if (!options.capture.empty()) {
    try {
      auto avecCapture = std::make_unique<CCameraCapture>(std::move(camera), options.capture);
      capture = avecCapture.get();
      camera = std::move(avecCapture);
    } catch (const CErreurCapture& e) {
      return Refuser(e.what());
    }
  }

  CCameraCapture::CEtat etatCapture = CCameraCapture::CEtat::NonAtteinte;
  {
    CVision vision(std::move(camera));
    PiloterSuivi(vision);
    // Read inside the block, while vision still exists: the camera was handed to it, so the
    // pointer must not be followed afterwards.
    if (capture != nullptr) {
      etatCapture = capture->Etat();
    }
  }
  VerifierSortie();
  if (capture != nullptr && etatCapture == CCameraCapture::CEtat::NonAtteinte) {
    EcrireEtVider(stderr, "talvex-replay: no screenshot: tracking did not reach its first frame\n");
  }
  // NonAtteinte prints its message yet still exits 0; only Echouee gives 4.
  return etatCapture == CCameraCapture::CEtat::Echouee ? kStatutCaptureEchouee : 0;
}
