#pragma once
// The check that follows AttendreFinMvt. The wait returns 0 also when it gave up ("NB_ITER_MAX
// atteint"), so a program must not go on as if the legs had arrived: it reads them once more and
// compares each with the last command's target, within the wait's own tolerance.

#include <legdrive/CGoughArt.h>

#include <cstdio>

// Returns the number of legs off target (0: all arrived), writing one line on `flux` for each:
//   leg 3: at 0.071234 m, target 0.09 m, off by 0.018766 m
// or -1 when the card read did not succeed (reported by the drive, and by one line on `flux`).
int VerifierArrivee(CGoughArt& art, std::FILE* flux = stderr);
