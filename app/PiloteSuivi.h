#pragma once

#include <chrono>

#include "CVision.h"

// Time between two reports of the tracked dots.
constexpr std::chrono::microseconds kPeriodeRapports{1000000};
constexpr int kNombreRapports = 10;

// The run of a tracker, from the main thread: starts the camera (the process ends with status
// -1 when it cannot), lets the operator click the reference dot, prints the tracked dots ten
// times, one period apart, and stops the tracking thread.
void PiloterSuivi(CVision& vision, std::chrono::microseconds periode = kPeriodeRapports);
