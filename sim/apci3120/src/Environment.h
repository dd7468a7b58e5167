#pragma once
// The script of the preloaded driver, read from the environment (variables in VirtualDriver.h).

#include <apci3120sim/VirtualDriver.h>

#include <optional>

namespace apci3120sim {

struct CEnvironmentScript {
  Layout layout = Layout::Dev;
  std::vector<CNode> nodes;
  std::array<std::uint32_t, 16> inputs{};
  std::optional<CLegSettings> legs;  // none: the legs are off
};

CEnvironmentScript ReadEnvironment();

}  // namespace apci3120sim
