#pragma once
// The fixture of the leg-drive tests on the virtual driver.

#include <apci3120sim/PiloteVirtuel.h>

#include <gtest/gtest.h>

// Every test starts from a virtual driver with no card directory, and fails when it ends with a
// scripted reply that no request took: the exchange it scripted never happened.
class CTestCarteVirtuelle : public ::testing::Test
{
protected:
  void SetUp() override { apci3120sim::Reinitialiser(); }
  void TearDown() override
  {
    EXPECT_EQ(apci3120sim::CompterReponsesEnAttente(), 0u) << "scripted replies that no card request took";
  }
};
