#pragma once

#include <memory>

#include "CCamera.h"
#include "COptionsPose.h"

// The camera talvex-pose reads, as its options say: the one --camera chooses (the lab's IEEE-1394
// camera by default), or footage. Throws CErreurRelecture when the footage cannot be read,
// CErreurChoixCamera when --camera names no kind of camera.
std::unique_ptr<CCamera> CreerCameraPose(const COptionsPose& options);
