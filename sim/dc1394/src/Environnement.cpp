/*
 * Builds the simulator's settings from environment variables. LireEnvironnement starts from the
 * defaults of CReglages and changes a field only when its variable is set and accepted; a refused
 * value is reported on standard error and the default stays. Operation mode and ISO speed depend
 * on each other's neighbours, so they are reconciled after all of them are read. Reading the bus
 * setting also has an effect on disk, since PreparerDossierBus may create the directory.
 */
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <sstream>

#include <unistd.h>

#include "CCanalIsochrone.h"
#include "dc1394sim/CSequenceImages.h"

#include "dc1394sim/CMode.h"
#include "dc1394sim/CReglages.h"

namespace dc1394sim
{
namespace
{
void Refuser(const char* nom, const std::string& valeur)
{
  std::fprintf(stderr, "dc1394sim: %s=%s cannot be used; its default is kept\n", nom, valeur.c_str());
}

// Empty items are dropped: "a,,b" gives a and b, and an empty text gives no item.
std::vector<std::string> DecouperListe(const std::string& liste)
{
  std::vector<std::string> elements;
  std::istringstream flux(liste);
  for (std::string e; std::getline(flux, e, ',');) {
    if (!e.empty()) {
      elements.push_back(e);
    }
  }
  return elements;
}

// The whole text must be a number: "12x" stops at x and is refused. Empty text needs its own test,
// as strtoll would stop on its null too. valeur is written even on failure, so it is to be used
// only after true.
bool LireEntier(const std::string& texte, long long& valeur, int base = 10)
{
  char* fin = nullptr;
  valeur = std::strtoll(texte.c_str(), &fin, base);
  return !texte.empty() && *fin == '\0';
}
} // namespace

CReglages LireEnvironnement()
{
  CReglages r;
  CReglagesCamera& c = r.camera;
  long long n = 0;
  auto lire = [](const char* nom) -> const char* { return std::getenv(nom); };
  if (const char* v = lire("DC1394SIM_CAMERAS")) {
    // Out of range is refused, not clamped: 17 keeps the default.
    if (LireEntier(v, n) && n >= 0 && n <= 16)
      r.cameras = static_cast<int>(n);
    else
      Refuser("DC1394SIM_CAMERAS", v);
  }
  if (const char* v = lire("DC1394SIM_GUID")) {
    // Read in base 16, with or without a leading 0x.
    if (LireEntier(v, n, 16))
      c.guid = static_cast<uint64_t>(n);
    else
      Refuser("DC1394SIM_GUID", v);
  }
  if (const char* v = lire("DC1394SIM_VENDOR")) c.vendeur = v;
  if (const char* v = lire("DC1394SIM_MODEL")) c.modele = v;
  if (const char* v = lire("DC1394SIM_MODES")) {
    // The list is gathered aside and taken whole or not at all: one unknown name refuses all of
    // it, and so does an empty list.
    std::vector<dc1394video_mode_t> modes;
    bool bon = true;
    for (const std::string& e : DecouperListe(v)) {
      auto m = TrouverMode(e);
      bon = bon && m.has_value();
      if (m) modes.push_back(m->mode);
    }
    if (bon && !modes.empty())
      c.modes = modes;
    else
      Refuser("DC1394SIM_MODES", v);
  }
  if (const char* v = lire("DC1394SIM_MODE")) {
    if (auto m = TrouverMode(std::string(v)))
      c.mode = m->mode;
    else
      Refuser("DC1394SIM_MODE", v);
  }
  if (const char* v = lire("DC1394SIM_RATES")) {
    std::vector<dc1394framerate_t> cadences;
    bool bon = true;
    for (const std::string& e : DecouperListe(v)) {
      auto f = TrouverCadence(e);
      bon = bon && f.has_value();
      if (f) cadences.push_back(*f);
    }
    // An empty list is accepted here, unlike for the modes: the variable set to nothing leaves the
    // camera with an empty list of rates.
    if (bon)
      c.cadences = cadences;
    else
      Refuser("DC1394SIM_RATES", v);
  }
  if (const char* v = lire("DC1394SIM_RATE")) {
    if (auto f = TrouverCadence(v))
      c.cadence = *f;
    else
      Refuser("DC1394SIM_RATE", v);
  }
  if (const char* v = lire("DC1394SIM_FORMAT7_RATE_FEATURE")) {
    if (std::string(v) == "0" || std::string(v) == "1")
      c.fonctionCadence = std::string(v) == "1";
    else
      Refuser("DC1394SIM_FORMAT7_RATE_FEATURE", v);
  }
  if (const char* v = lire("DC1394SIM_PACE")) {
    char* fin = nullptr;
    const double allure = std::strtod(v, &fin);
    // The test on *v refuses empty text, where strtod stops at once on the null. The bounds also
    // refuse "nan", for which each comparison is false, and "inf".
    if (*v != '\0' && *fin == '\0' && allure > 0 && allure <= 1000)
      c.allure = allure;
    else
      Refuser("DC1394SIM_PACE", v);
  }
  if (const char* v = lire("DC1394SIM_FOOTAGE")) {
    // The pattern later serves as a printf format, so it is stored only once checked; the message
    // is written here because it gives the reason.
    const std::string raison = VerifierMotifImages(v);
    if (raison.empty())
      c.motifImages = v;
    else
      std::fprintf(stderr, "dc1394sim: DC1394SIM_FOOTAGE=%s cannot be used (%s); its default is kept\n", v,
                   raison.c_str());
  }
  if (const char* v = lire("DC1394SIM_POWER")) {
    if (std::string(v) == "on" || std::string(v) == "off")
      c.alimentee = std::string(v) == "on";
    else
      Refuser("DC1394SIM_POWER", v);
  }
  if (const char* v = lire("DC1394SIM_1394B")) {
    if (std::string(v) == "0" || std::string(v) == "1")
      c.modeB = std::string(v) == "1";
    else
      Refuser("DC1394SIM_1394B", v);
  }
  if (const char* v = lire("DC1394SIM_OPERATION_MODE")) {
    if (std::string(v) == "legacy" || std::string(v) == "1394b")
      c.modeOperation = std::string(v) == "legacy" ? DC1394_OPERATION_MODE_LEGACY : DC1394_OPERATION_MODE_1394B;
    else
      Refuser("DC1394SIM_OPERATION_MODE", v);
  }
  if (const char* v = lire("DC1394SIM_ISO_SPEED")) {
    // The order must follow the library's speed constants, which are consecutive: "400" is at
    // position 2, and DC1394_ISO_SPEED_100 + 2 is DC1394_ISO_SPEED_400.
    const std::string vitesses[] = {"100", "200", "400", "800", "1600", "3200"};
    const auto trouvee = std::find(std::begin(vitesses), std::end(vitesses), std::string(v));
    if (trouvee != std::end(vitesses))
      c.vitesseIso = static_cast<dc1394speed_t>(DC1394_ISO_SPEED_100 + (trouvee - std::begin(vitesses)));
    else
      Refuser("DC1394SIM_ISO_SPEED", v);
  }
  // This test must come before the speed's. With modeB false, 1394b and 800 first fall back to
  // legacy, and then to 400; in the other order 800 would stay with legacy.
  if (c.modeOperation == DC1394_OPERATION_MODE_1394B && !c.modeB) {
    std::fprintf(stderr, "dc1394sim: DC1394SIM_OPERATION_MODE=1394b needs DC1394SIM_1394B=1; legacy is kept\n");
    c.modeOperation = DC1394_OPERATION_MODE_LEGACY;
  }
  if (c.modeOperation == DC1394_OPERATION_MODE_LEGACY && c.vitesseIso > DC1394_ISO_SPEED_400) {
    std::fprintf(stderr, "dc1394sim: an ISO speed over 400 needs the 1394b operation mode; 400 is kept\n");
    c.vitesseIso = DC1394_ISO_SPEED_400;
  }
  {
    // Unset and empty differ: unset gives a directory per user, such as /tmp/dc1394sim-1000, while
    // empty gives each program its own bus. The user's number keeps users apart, as
    // PreparerDossierBus refuses a directory owned by another.
    const char* v = lire("DC1394SIM_BUS");
    const std::string dossier = v != nullptr ? std::string(v) : "/tmp/dc1394sim-" + std::to_string(geteuid());
    c.dossierBus = dossier.empty() ? "" : PreparerDossierBus(dossier);
  }
  if (const char* v = lire("DC1394SIM_FOOTAGE_END")) {
    if (std::string(v) == "stop" || std::string(v) == "loop")
      c.boucler = std::string(v) == "loop";
    else
      Refuser("DC1394SIM_FOOTAGE_END", v);
  }
  if (const char* v = lire("DC1394SIM_UNPLUG_AFTER")) {
    if (LireEntier(v, n) && n >= 0)
      c.debrancheApres = static_cast<long>(n);
    else
      Refuser("DC1394SIM_UNPLUG_AFTER", v);
  }
  if (const char* v = lire("DC1394SIM_CLOCK")) {
    if (std::string(v) == "real" || std::string(v) == "virtual")
      r.horlogeVirtuelle = std::string(v) == "virtual";
    else
      Refuser("DC1394SIM_CLOCK", v);
  }
  // These texts are taken as they are. CSceneLab throws CErreurLab if the geometry cannot be read
  // or the truth file cannot be opened.
  if (const char* v = lire("DC1394SIM_REPORT")) r.rapport = v;
  if (const char* v = lire("TALVEX_LAB")) r.lab.lab = v;
  if (const char* v = lire("TALVEX_LAB_GEOMETRY")) r.lab.geometrie = v;
  if (const char* v = lire("DC1394SIM_TRUTH")) r.lab.verite = v;
  if (const char* v = lire("DC1394SIM_NOISE")) {
    char* fin = nullptr;
    const double bruit = std::strtod(v, &fin);
    // Zero is valid here, unlike for the pace.
    if (*v != '\0' && *fin == '\0' && bruit >= 0 && bruit <= 100)
      r.lab.bruit = bruit;
    else
      Refuser("DC1394SIM_NOISE", v);
  }
  if (const char* v = lire("DC1394SIM_HIDE_DISC")) {
    // The disc's number is compared with the target's discs later, by CSceneLab, once the scene is
    // read.
    if (!AnalyserMasqueDisque(v, r.lab.masque)) Refuser("DC1394SIM_HIDE_DISC", v);
  }
  if (const char* v = lire("DC1394SIM_SEED")) {
    // Negative seeds are refused before the cast, which would turn -1 into the largest 64-bit
    // value.
    if (LireEntier(v, n) && n >= 0)
      r.lab.graine = static_cast<uint64_t>(n);
    else
      Refuser("DC1394SIM_SEED", v);
  }
  if (const char* v = lire("DC1394SIM_FAULTS")) {
    // Here each item stands alone, unlike in the lists of modes and rates: "rate,foo" sets
    // echecCadence and refuses only foo.
    for (const std::string& e : DecouperListe(v)) {
      if (e == "new")
        r.echecNew = true;
      else if (e == "camera_new")
        r.echecCameraNew = true;
      else if (e == "capture_setup")
        c.echecCapture = true;
      else if (e == "rate")
        c.echecCadence = true;
      else if (e == "transmission")
        c.echecTransmission = true;
      else if (e == "trigger")
        c.declencheur = true;
      else
        Refuser("DC1394SIM_FAULTS", e);
    }
  }
  return r;
}

} // namespace dc1394sim
