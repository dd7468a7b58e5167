#pragma once

#include <memory>

#include "CCamera.h"
#include "COptionsPose.h"

// The camera talvex-pose reads, as its options say: the lab's IEEE-1394 camera, or footage.
// Throws CErreurRelecture when the footage cannot be read.
std::unique_ptr<CCamera> CreerCameraPose(const COptionsPose& options);
