#include "CameraPose.h"

#include "CCamera1394.h"
#include "CCameraRelecture.h"

std::unique_ptr<CCamera> CreerCameraPose(const COptionsPose& options)
{
  if (!options.relecture.empty()) {
    return std::make_unique<CCameraRelecture>(options.relecture, options.imagesParSeconde, options.boucler);
  }
  return std::make_unique<CCamera1394>();
}
