/*
 * Footage is used whenever a pattern is set; otherwise an absent --camera becomes "1394", opened
 * without the naming line.
 */
#include "CameraPose.h"

#include "CCameraRelecture.h"
#include "ChoixCamera.h"

std::unique_ptr<CCamera> CreerCameraPose(const COptionsPose& options)
{
  if (!options.relecture.empty()) {
    return std::make_unique<CCameraRelecture>(options.relecture, options.imagesParSeconde, options.boucler);
  }
  return ChoisirCamera(options.camera.empty() ? "1394" : options.camera, !options.camera.empty());
}
