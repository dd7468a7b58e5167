/*
 * Provides what the card tests share: a node description, a one-card layout, input codes that
 * identify their channel, and lookups in text and recorded opens.
 */
#include "VirtualCards.h"

#include <sstream>

apci3120sim::CNode Card(const std::string& name, unsigned minor) {
  apci3120sim::CNode node;
  node.name = name;
  node.minor = minor;
  return node;
}

void ScriptOneCard() {
  apci3120sim::SetLayout(apci3120sim::Layout::Dev);
  apci3120sim::AddNode(Card("0", 0));
}

std::array<std::uint32_t, 16> CodesFromThousand() {
  std::array<std::uint32_t, 16> codes;
  for (std::uint32_t j = 0; j < 16; ++j) codes[j] = 1000 + j;
  return codes;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream stream(text);
  // A final newline adds no empty line: "a\nb\n" gives two.
  for (std::string line; std::getline(stream, line);) lines.push_back(line);
  return lines;
}

int DescriptorOpenedFor(const std::string& path) {
  for (const apci3120sim::COpen& call : apci3120sim::Opens()) {
    // The first matching open wins.
    if (call.path == path) return call.fd;
  }
  return -1;
}
