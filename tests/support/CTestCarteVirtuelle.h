#pragma once
// The fixture of the leg-drive tests on the virtual driver.

#include <apci3120sim/PiloteVirtuel.h>

#include <gtest/gtest.h>

// Every test starts from a virtual driver with no card directory.
class CTestCarteVirtuelle : public ::testing::Test
{
protected:
  void SetUp() override { apci3120sim::Reinitialiser(); }
};
