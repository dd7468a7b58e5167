#include "Environment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace apci3120sim {
namespace {

constexpr std::uint32_t kDefaultInput = 3340;
constexpr unsigned kMajor = 240;

void Complain(const char* variable, const char* value, const char* expected) {
  std::fprintf(stderr, "apci3120sim: %s=\"%s\" is not %s; using the default\n", variable, value, expected);
}

// A whole number in [0, max], nothing else.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& number) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  number = std::strtoul(text.c_str(), nullptr, 10);
  return errno == 0 && number <= max;
}

Layout ReadLayout() {
  const char* value = std::getenv("APCI3120_SIM_LAYOUT");
  if (value == nullptr) return Layout::Dev;
  const std::string text = value;
  if (text == "dev") return Layout::Dev;
  if (text == "proc") return Layout::Proc;
  if (text == "both") return Layout::Both;
  if (text == "none") return Layout::None;
  Complain("APCI3120_SIM_LAYOUT", value, "dev, proc, both or none");
  return Layout::Dev;
}

std::vector<CNode> ReadNodes() {
  unsigned long count = 1;
  if (const char* value = std::getenv("APCI3120_SIM_CARDS")) {
    if (!ParseNumber(value, 64, count)) {
      Complain("APCI3120_SIM_CARDS", value, "a number of cards from 0 to 64");
      count = 1;
    }
  }
  std::vector<CNode> nodes;
  for (unsigned i = 0; i < count; ++i) {
    CNode node;
    node.name = std::to_string(i);
    node.major = kMajor;
    node.minor = i;
    nodes.push_back(node);
  }
  return nodes;
}

std::array<std::uint32_t, 16> ReadInputs() {
  std::array<std::uint32_t, 16> inputs;
  inputs.fill(kDefaultInput);
  const char* value = std::getenv("APCI3120_SIM_INPUTS");
  if (value == nullptr) return inputs;
  std::array<std::uint32_t, 16> given = inputs;
  const std::string text = value;
  std::size_t start = 0;
  for (std::size_t channel = 0;; ++channel) {
    const std::size_t comma = text.find(',', start);
    unsigned long code = 0;
    if (channel >= given.size() || !ParseNumber(text.substr(start, comma - start), 0xFFFFFFFFUL, code)) {
      Complain("APCI3120_SIM_INPUTS", value, "up to sixteen comma-separated codes");
      return inputs;
    }
    given[channel] = static_cast<std::uint32_t>(code);
    if (comma == std::string::npos) return given;
    start = comma + 1;
  }
}

}  // namespace

CEnvironmentScript ReadEnvironment() {
  CEnvironmentScript script;
  script.layout = ReadLayout();
  script.nodes = ReadNodes();
  script.inputs = ReadInputs();
  return script;
}

}  // namespace apci3120sim
