/*
 * Builds the virtual driver's start-up script from environment variables: the node layout, the
 * card nodes, the input codes, the legs' settings and the path of the event record.
 * LireEnvironnement calls one reader per part and gathers the results in a CScriptEnvironnement,
 * which the driver's state takes over when it is constructed in the preload build. The parsers
 * accept or refuse a text as a whole. A refused value is reported on stderr and a fallback is
 * used, so a bad setting does not stop the host program.
 */
#include "CScriptEnvironnement.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace apci3120sim
{
namespace
{

constexpr std::uint32_t kEntreeParDefaut = 3340;
constexpr unsigned kMajeur = 240;

// Only prints. The message promises the default, so a caller must itself keep or restore that
// value.
void Signaler(const char* variable, const char* valeur, const char* attendu)
{
  std::fprintf(stderr, "apci3120sim: %s=\"%s\" is not %s; using the default\n", variable, valeur, attendu);
}

// A whole number in [0, max], nothing else.
bool AnalyserEntier(const std::string& texte, unsigned long max, unsigned long& numero)
{
  // The digits-only test comes first because strtoul alone would take leading blanks and signs,
  // and would turn "-1" into a huge number.
  if (texte.empty() || texte.find_first_not_of("0123456789") != std::string::npos) return false;
  // strtoul sets errno on overflow but does not clear it on success, so an older error would
  // otherwise refuse a good number.
  errno = 0;
  numero = std::strtoul(texte.c_str(), nullptr, 10);
  return errno == 0 && numero <= max;
}

CDisposition LireDisposition()
{
  const char* valeur = std::getenv("APCI3120_SIM_LAYOUT");
  if (valeur == nullptr) return CDisposition::Dev;
  const std::string texte = valeur;
  if (texte == "dev") return CDisposition::Dev;
  if (texte == "proc") return CDisposition::Proc;
  if (texte == "both") return CDisposition::LesDeux;
  if (texte == "none") return CDisposition::Aucune;
  Signaler("APCI3120_SIM_LAYOUT", valeur, "dev, proc, both or none");
  return CDisposition::Dev;
}

// Nodes are named by their index, which is also their minor number: "2" gives "0" and "1", with
// minors 0 and 1. "0" is valid and gives a machine without cards.
std::vector<CNoeud> LireNoeuds()
{
  unsigned long nombre = 1;
  if (const char* valeur = std::getenv("APCI3120_SIM_CARDS")) {
    if (!AnalyserEntier(valeur, 64, nombre)) {
      Signaler("APCI3120_SIM_CARDS", valeur, "a number of cards from 0 to 64");
      // AnalyserEntier stores the number before checking its range, so "65" would leave 65 here.
      nombre = 1;
    }
  }
  std::vector<CNoeud> noeuds;
  for (unsigned i = 0; i < nombre; ++i) {
    CNoeud noeud;
    noeud.mNom = std::to_string(i);
    noeud.mMajeur = kMajeur;
    noeud.mMineur = i;
    noeuds.push_back(noeud);
  }
  return noeuds;
}

std::array<std::uint32_t, 16> LireEntrees()
{
  std::array<std::uint32_t, 16> entrees;
  entrees.fill(kEntreeParDefaut);
  const char* valeur = std::getenv("APCI3120_SIM_INPUTS");
  if (valeur == nullptr) return entrees;
  // Codes are parsed into a copy, so an error in a late item drops the earlier ones too. "100,200"
  // sets channels 0 and 1 and leaves the other fourteen at the default.
  std::array<std::uint32_t, 16> donnees = entrees;
  const std::string texte = valeur;
  std::size_t debut = 0;
  for (std::size_t voie = 0;; ++voie) {
    const std::size_t virgule = texte.find(',', debut);
    unsigned long code = 0;
    // The size test comes first, so a seventeenth item is refused before it can index the array.
    // Without a further comma, virgule is npos and substr runs to the end of the text. An empty
    // item, as in "1,,2" or after a trailing comma, is refused.
    if (voie >= donnees.size() || !AnalyserEntier(texte.substr(debut, virgule - debut), 0xFFFFFFFFUL, code)) {
      Signaler("APCI3120_SIM_INPUTS", valeur, "up to sixteen comma-separated codes");
      return entrees;
    }
    donnees[voie] = static_cast<std::uint32_t>(code);
    if (virgule == std::string::npos) return donnees;
    debut = virgule + 1;
  }
}

// A decimal number within [min, max], nothing else.
bool AnalyserDecimal(const std::string& texte, double min, double max, double& numero)
{
  if (texte.empty()) return false;
  char* end = nullptr;
  errno = 0;
  numero = std::strtod(texte.c_str(), &end);
  // The end test refuses trailing text such as "1.5m". A NaN fails both comparisons, and finite
  // bounds keep infinities out.
  return errno == 0 && *end == '\0' && numero >= min && numero <= max;
}

// Comma-separated decimals, exactly as many as `nombres` holds.
template <std::size_t N>
bool AnalyserDecimaux(const std::string& texte, double min, double max, std::array<double, N>& nombres)
{
  std::size_t debut = 0;
  for (std::size_t i = 0; i < N; ++i) {
    const std::size_t virgule = texte.find(',', debut);
    // Each item but the last must be followed by a comma, and the last must not be. With N = 2,
    // "1" fails at i = 0 and "1,2,3" at i = 1.
    if ((virgule == std::string::npos) != (i + 1 == N)) return false;
    if (!AnalyserDecimal(texte.substr(debut, virgule - debut), min, max, nombres[i])) return false;
    debut = virgule + 1;
  }
  return true;
}

// Reads one setting of the legs when it is set and usable; otherwise complains and keeps `valeur`.
template <typename T, typename Analyseur>
void LireReglageJambes(const char* variable, const char* attendu, T& valeur, Analyseur analyser)
{
  const char* texte = std::getenv(variable);
  if (texte == nullptr) return;
  // The parser works on a copy, since it may fail after filling part of it.
  T lu = valeur;
  if (analyser(std::string(texte), lu)) {
    valeur = lu;
  } else {
    Signaler(variable, texte, attendu);
  }
}

void LireDecimal(const char* variable, double min, double max, double& valeur)
{
  char attendu[64];
  std::snprintf(attendu, sizeof attendu, "a number from %g to %g", min, max);
  LireReglageJambes(variable, attendu, valeur,
                    [&](const std::string& texte, double& lu) { return AnalyserDecimal(texte, min, max, lu); });
}

void LireVoies(const char* variable, int voies, std::array<int, 6>& valeur)
{
  const std::string attendu = "six channels from 0 to " + std::to_string(voies - 1);
  LireReglageJambes(variable, attendu.c_str(), valeur, [&](const std::string& texte, std::array<int, 6>& lu) {
    std::array<double, 6> nombres;
    if (!AnalyserDecimaux(texte, 0, voies - 1, nombres)) return false;
    for (int k = 0; k < 6; ++k) {
      // Channels are parsed as decimals, so "3.0" passes and "3.5" is refused. The range check has
      // already made the cast to int valid. Duplicates are accepted: legs sharing an output get
      // the same demand, and on a shared input the highest-numbered leg's code remains.
      if (nombres[k] != static_cast<int>(nombres[k])) return false;
      lu[k] = static_cast<int>(nombres[k]);
    }
    return true;
  });
}

std::optional<CReglagesJambes> LireJambes()
{
  const char* valeur = std::getenv("APCI3120_SIM_LEGS");
  const char* lab = std::getenv("TALVEX_LAB");
  if (lab != nullptr && valeur != nullptr && std::string(valeur) == "off") {
    std::fprintf(stderr, "apci3120sim: TALVEX_LAB=%s with APCI3120_SIM_LEGS=off: no legs, nothing published\n", lab);
  }
  // A lab's legs are on unless told otherwise.
  if (valeur == nullptr && lab != nullptr) valeur = "on";
  // Without settings the driver creates no leg model, and reads return the scripted codes alone.
  if (valeur == nullptr || std::string(valeur) == "off") return std::nullopt;
  if (std::string(valeur) != "on") {
    Signaler("APCI3120_SIM_LEGS", valeur, "on or off");
    return std::nullopt;
  }
  CReglagesJambes jambes;
  if (lab != nullptr) jambes.mLab = lab;
  LireReglageJambes("APCI3120_SIM_LEG_CLOCK", "real or virtual", jambes.mHorloge,
                    [](const std::string& texte, CHorlogeJambes& horloge) {
                      if (texte != "real" && texte != "virtual") return false;
                      horloge = texte == "real" ? CHorlogeJambes::Reelle : CHorlogeJambes::Virtuelle;
                      return true;
                    });
  // A step of 0 is accepted: reads then leave the virtual clock, and so the legs, where they are.
  LireDecimal("APCI3120_SIM_LEG_STEP", 0, 1, jambes.mPas);
  LireDecimal("APCI3120_SIM_LEG_READ_TIME", 0, 1, jambes.mDureeLecture);
  LireDecimal("APCI3120_SIM_LEG_SPEED", 0, 100, jambes.mVitesseMax);
  LireDecimal("APCI3120_SIM_LEG_LAG", 0, 100, jambes.mRetard);
  LireDecimal("APCI3120_SIM_LEG_NOISE", 0, 1e6, jambes.mBruit);
  // One position for every leg, or six (leg 0 first): a plate that starts off home.
  LireReglageJambes("APCI3120_SIM_LEG_START", "metres from -10 to 10: one for every leg, or six, leg 0 first", jambes,
                    [](const std::string& texte, CReglagesJambes& lu) {
                      std::array<double, 6> six;
                      if (texte.find(',') == std::string::npos) {
                        if (!AnalyserDecimal(texte, -10, 10, lu.mDepart)) return false;
                        // CModeleJambes prefers the per-leg positions whenever they are set, so
                        // they must be cleared for the single one to count.
                        lu.mDepartParJambe.reset();
                        return true;
                      }
                      if (!AnalyserDecimaux(texte, -10, 10, six)) return false;
                      lu.mDepartParJambe = six;
                      return true;
                    });
  LireReglageJambes("APCI3120_SIM_LEG_ENDS", "lower,upper in metres, lower first", jambes,
                    [](const std::string& texte, CReglagesJambes& lu) {
                      std::array<double, 2> butees;
                      // Equal ends are allowed and hold every leg at that position. Reversed ends
                      // are refused because the model's clamp would then always return the upper
                      // one.
                      if (!AnalyserDecimaux(texte, -10, 10, butees) || butees[0] > butees[1]) return false;
                      lu.mButeeBasse = butees[0];
                      lu.mButeeHaute = butees[1];
                      return true;
                    });
  LireReglageJambes("APCI3120_SIM_LEG_SEED", "a whole number", jambes.mGraine,
                    [](const std::string& texte, unsigned& graine) {
                      unsigned long numero = 0;
                      if (!AnalyserEntier(texte, 0xFFFFFFFFUL, numero)) return false;
                      graine = static_cast<unsigned>(numero);
                      return true;
                    });
  LireVoies("APCI3120_SIM_LEG_INPUTS", 16, jambes.mVoiesEntree);
  LireVoies("APCI3120_SIM_LEG_OUTPUTS", 8, jambes.mVoiesSortie);
  return jambes;
}

} // namespace

CScriptEnvironnement LireEnvironnement()
{
  CScriptEnvironnement script;
  script.mDisposition = LireDisposition();
  script.mNoeuds = LireNoeuds();
  script.mEntrees = LireEntrees();
  script.mJambes = LireJambes();
  // Left empty when the variable is unset, in which case the driver opens no record. The path is
  // copied, so the script does not depend on the environment's own storage.
  if (const char* journal = std::getenv("APCI3120_SIM_RECORD")) script.mJournal = journal;
  return script;
}

} // namespace apci3120sim
