#pragma once
// The fixture of the leg-drive tests on one card: the dev layout with node "0" of minor 0, and the
// drive opened on it, its messages kept aside.

#include <legdrive/CGoughArt.h>

#include "CCaptureSorties.h"
#include "CTestCarteVirtuelle.h"
#include "CartesVirtuelles.h"

class CTestUneCarteOuverte : public CTestCarteVirtuelle
{
protected:
  void SetUp() override
  {
    CTestCarteVirtuelle::SetUp();
    PreparerUneCarte();
    CCaptureSorties silence;
    mArt.Ouvrir();
  }
  CGoughArt mArt;
};
