/*
 * Builds a CEnvironmentScript from the APCI3120_SIM_* environment variables. ReadEnvironment
 * gathers four independent parts, each from its own variables: layout, nodes, inputs and legs.
 * Text goes from getenv to a strict parser that accepts the whole value or refuses it. A refusal
 * prints one line through Complain and leaves that setting at its default, while the other
 * settings are still read.
 */
#include "Environment.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace apci3120sim {
namespace {

// Used for the channels missing from APCI3120_SIM_INPUTS, and for the whole set when the variable
// is unset or refused.
constexpr std::uint32_t kDefaultInput = 3340;
constexpr unsigned kMajor = 240;

void Complain(const char* variable, const char* value, const char* expected) {
  std::fprintf(stderr, "apci3120sim: %s=\"%s\" is not %s; using the default\n", variable, value, expected);
}

// A whole number in [0, max], nothing else.
bool ParseNumber(const std::string& text, unsigned long max, unsigned long& number) {
  // Only digits get through to strtoul, which would otherwise accept leading blanks, "+5" and even
  // "-1", wrapped to a large value.
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos) return false;
  errno = 0;
  number = std::strtoul(text.c_str(), nullptr, 10);
  // With a 32-bit unsigned long an overflow comes back as 4294967295, equal to the largest max
  // used here, and only errno tells it apart. number has been written even when this returns
  // false.
  return errno == 0 && number <= max;
}

// Only an unset variable gives the default silently; an empty or capitalised word such as "Dev" is
// reported first.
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

// Names and minors both follow the index, so "3" gives nodes "0", "1" and "2" with minors 0 to 2.
// A count of 0 is allowed and returns no nodes.
std::vector<CNode> ReadNodes() {
  unsigned long count = 1;
  if (const char* value = std::getenv("APCI3120_SIM_CARDS")) {
    if (!ParseNumber(value, 64, count)) {
      Complain("APCI3120_SIM_CARDS", value, "a number of cards from 0 to 64");
      // Needed because ParseNumber stores a value such as 100 before refusing it, and the loop
      // below would use it.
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
  // given takes the parsed codes while inputs stays untouched, ready to be returned if an item
  // further on is wrong.
  std::array<std::uint32_t, 16> given = inputs;
  const std::string text = value;
  std::size_t start = 0;
  for (std::size_t channel = 0;; ++channel) {
    const std::size_t comma = text.find(',', start);
    unsigned long code = 0;
    // Testing channel before parsing stops a seventeenth item from reaching given[16]. When comma
    // is npos the length is larger than what is left, and substr takes the rest. A trailing comma
    // leaves an empty last item, which ParseNumber refuses.
    if (channel >= given.size() || !ParseNumber(text.substr(start, comma - start), 0xFFFFFFFFUL, code)) {
      Complain("APCI3120_SIM_INPUTS", value, "up to sixteen comma-separated codes");
      return inputs;
    }
    given[channel] = static_cast<std::uint32_t>(code);
    // No comma left means this was the last item; channels after it keep the default, so "7" sets
    // channel 0 alone.
    if (comma == std::string::npos) return given;
    start = comma + 1;
  }
}

// A decimal number within [min, max], nothing else.
bool ParseDecimal(const std::string& text, double min, double max, double& number) {
  if (text.empty()) return false;
  char* end = nullptr;
  errno = 0;
  number = std::strtod(text.c_str(), &end);
  // The end test refuses trailing characters, as in "0.5m", and errno refuses numbers outside the
  // range of a double. NaN fails both comparisons.
  return errno == 0 && *end == '\0' && number >= min && number <= max;
}

// Comma-separated decimals, exactly as many as `numbers` holds.
template <std::size_t N>
bool ParseDecimals(const std::string& text, double min, double max, std::array<double, N>& numbers) {
  std::size_t start = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t comma = text.find(',', start);
    // Checks the number of items on the way: for N = 6 a comma must follow items 0 to 4 and none
    // may follow item 5.
    if ((comma == std::string::npos) != (i + 1 == N)) return false;
    if (!ParseDecimal(text.substr(start, comma - start), min, max, numbers[i])) return false;
    // After the last item npos + 1 wraps to 0, but the loop ends before start is used again.
    start = comma + 1;
  }
  return true;
}

// Reads one setting of the legs when it is set and usable; otherwise complains and keeps `value`.
template <typename T, typename Parse>
void ReadLegSetting(const char* variable, const char* expected, T& value, Parse parse) {
  const char* text = std::getenv(variable);
  if (text == nullptr) return;
  // parse works on a copy, since it may have written some of its output by the time it refuses.
  T parsed = value;
  if (parse(std::string(text), parsed)) {
    value = parsed;
  } else {
    Complain(variable, text, expected);
  }
}

void ReadDecimal(const char* variable, double min, double max, double& value) {
  char expected[64];
  std::snprintf(expected, sizeof expected, "a number from %g to %g", min, max);
  ReadLegSetting(variable, expected, value,
                 [&](const std::string& text, double& parsed) { return ParseDecimal(text, min, max, parsed); });
}

void ReadChannels(const char* variable, int channels, std::array<int, 6>& value) {
  const std::string expected = "six channels from 0 to " + std::to_string(channels - 1);
  ReadLegSetting(variable, expected.c_str(), value, [&](const std::string& text, std::array<int, 6>& parsed) {
    std::array<double, 6> numbers;
    if (!ParseDecimals(text, 0, channels - 1, numbers)) return false;
    for (int k = 0; k < 6; ++k) {
      // Refuses fractions such as "3.5", which ParseDecimals lets through. Repeated channels are
      // not refused.
      if (numbers[k] != static_cast<int>(numbers[k])) return false;
      parsed[k] = static_cast<int>(numbers[k]);
    }
    return true;
  });
}

// Returns nothing unless the switch is exactly "on"; the other leg variables are then left unread.
std::optional<CLegSettings> ReadLegs() {
  const char* value = std::getenv("APCI3120_SIM_LEGS");
  if (value == nullptr || std::string(value) == "off") return std::nullopt;
  if (std::string(value) != "on") {
    Complain("APCI3120_SIM_LEGS", value, "on or off");
    return std::nullopt;
  }
  CLegSettings legs;
  ReadLegSetting("APCI3120_SIM_LEG_CLOCK", "real or virtual", legs.clock, [](const std::string& text, LegClock& clock) {
    if (text != "real" && text != "virtual") return false;
    clock = text == "real" ? LegClock::Real : LegClock::Virtual;
    return true;
  });
  ReadDecimal("APCI3120_SIM_LEG_STEP", 0, 1, legs.step);
  ReadDecimal("APCI3120_SIM_LEG_READ_TIME", 0, 1, legs.readTime);
  ReadDecimal("APCI3120_SIM_LEG_SPEED", 0, 100, legs.maxSpeed);
  ReadDecimal("APCI3120_SIM_LEG_LAG", 0, 100, legs.lag);
  ReadDecimal("APCI3120_SIM_LEG_NOISE", 0, 1e6, legs.noise);
  ReadDecimal("APCI3120_SIM_LEG_START", -10, 10, legs.start);
  // Passing all of legs lets one variable set two fields at once. "0.5,0.2" is refused and leaves
  // both ends as they were.
  ReadLegSetting("APCI3120_SIM_LEG_ENDS", "lower,upper in metres, lower first", legs,
                 [](const std::string& text, CLegSettings& parsed) {
                   std::array<double, 2> ends;
                   if (!ParseDecimals(text, -10, 10, ends) || ends[0] > ends[1]) return false;
                   parsed.lowerEnd = ends[0];
                   parsed.upperEnd = ends[1];
                   return true;
                 });
  ReadLegSetting("APCI3120_SIM_LEG_SEED", "a whole number", legs.seed, [](const std::string& text, unsigned& seed) {
    unsigned long number = 0;
    if (!ParseNumber(text, 0xFFFFFFFFUL, number)) return false;
    seed = static_cast<unsigned>(number);
    return true;
  });
  ReadChannels("APCI3120_SIM_LEG_INPUTS", 16, legs.inputChannels);
  ReadChannels("APCI3120_SIM_LEG_OUTPUTS", 8, legs.outputChannels);
  return legs;
}

}  // namespace

CEnvironmentScript ReadEnvironment() {
  CEnvironmentScript script;
  script.layout = ReadLayout();
  script.nodes = ReadNodes();
  script.inputs = ReadInputs();
  script.legs = ReadLegs();
  return script;
}

}  // namespace apci3120sim
