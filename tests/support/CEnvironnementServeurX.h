#pragma once

#include <memory>

#include <gtest/gtest.h>

#include "CServeurX.h"

// GoogleTest environment that runs one CServeurX for the whole test program.
class CEnvironnementServeurX : public testing::Environment
{
public:
  void SetUp() override { mServeur = std::make_unique<CServeurX>(); }
  void TearDown() override { mServeur.reset(); }

private:
  std::unique_ptr<CServeurX> mServeur;
};

inline void InstallerServeurX()
{
  testing::AddGlobalTestEnvironment(new CEnvironnementServeurX);
}
