#pragma once
// The script of the preloaded driver, read from the environment (variables in VirtualDriver.h).

#include <apci3120sim/VirtualDriver.h>

namespace apci3120sim {

struct CEnvironmentScript {
  Layout layout = Layout::Dev;
  std::vector<CNode> nodes;
  std::array<std::uint32_t, 16> inputs{};
};

CEnvironmentScript ReadEnvironment();

}  // namespace apci3120sim
