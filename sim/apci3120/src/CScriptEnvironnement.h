#pragma once
// The script of the preloaded driver, read from the environment (variables in PiloteVirtuel.h).

#include <apci3120sim/PiloteVirtuel.h>

#include <optional>
#include <string>

namespace apci3120sim
{

struct CScriptEnvironnement
{
  CDisposition mDisposition = CDisposition::Dev;
  std::vector<CNoeud> mNoeuds;
  std::array<std::uint32_t, 16> mEntrees{};
  std::optional<CReglagesJambes> mJambes; // none: the legs are off
  std::string mJournal;                   // APCI3120_SIM_RECORD: the file of the card's events, or none
};

CScriptEnvironnement LireEnvironnement();

} // namespace apci3120sim
