// The virtual driver's state and answers, behind the C library entry points of Interpose.c.
#include <apci3120sim/PiloteVirtuel.h>

#include "Frontiere.h"
#include "CModeleJambes.h"
#ifdef APCI3120SIM_PRELOAD
#include "CScriptEnvironnement.h"
#endif

#include <legdrive/apci3120_driver.h>

#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace apci3120sim
{
namespace
{

// The two trees a card can show up in. Neither root ends in a slash, because EstSous looks at the
// character after the root to tell its own tree from a longer name that merely starts the same.
constexpr std::string_view kRacineProc = "/proc/sys/apci3120";
constexpr std::string_view kRacineDev = "/dev/apci3120";
// Limit on each of the two record queues at the start and again after Reinitialiser;
// GarderEnregistrements changes it. After 1030 requests the first 6 records are gone, while
// mTotalRequetes still says 1030.
constexpr std::size_t kEnregistrementsRecents = 1024;

struct CEtatPilote
{
  std::mutex mVerrou;
  std::condition_variable mRequeteRecue;
  CDisposition mDisposition = CDisposition::Aucune;
  std::vector<CNoeud> mNoeuds;
  int mErreurListe = 0;
  std::array<std::uint32_t, 16> mEntrees{};
  std::deque<CReponse> mReponses;
  CReponse mReponseParDefaut;
  std::map<int, CNoeud> mDescripteurs; // node descriptors handed out, with the node each stands for
  // The records keep the most recent entries only, so that a long run stays in bounded memory.
  std::size_t mLimiteEnregistrements = kEnregistrementsRecents;
  std::deque<CRequete> mRequetes;
  std::size_t mTotalRequetes = 0;
  std::deque<COuverture> mOuvertures;
  std::unique_ptr<CModeleJambes> mJambes; // none: the inputs are the scripted codes alone
  int mJournal = -1;                      // the preloaded driver's record of card events, or -1

  CEtatPilote()
  {
#ifdef APCI3120SIM_PRELOAD
    const CScriptEnvironnement script = LireEnvironnement();
    mDisposition = script.mDisposition;
    mNoeuds = script.mNoeuds;
    mEntrees = script.mEntrees;
    if (script.mJambes) {
      try {
        mJambes = std::make_unique<CModeleJambes>(*script.mJambes);
      } catch (const labsim::CErreurSegment& e) {
        // As on a machine without the card, rather than legs the camera cannot see.
        std::fprintf(stderr, "apci3120sim: %s; the card is not there\n", e.what());
        mDisposition = CDisposition::Aucune;
        mNoeuds.clear();
      }
    }
    if (!script.mJournal.empty()) {
      // Created empty at once, so that an empty record shows a program that reached no card.
      mJournal =
        ::open(script.mJournal.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0644);
      if (mJournal < 0) {
        std::fprintf(stderr, "apci3120sim: APCI3120_SIM_RECORD=\"%s\": %s; recording nothing\n",
                     script.mJournal.c_str(), std::strerror(errno));
      }
    }
#endif
  }
};

// One line of the record, written at once: it survives a program that ends with _exit or a signal.
void Noter(const CEtatPilote& etat, const std::string& ligne)
{
  if (etat.mJournal < 0) return;
  const std::string texte = ligne + "\n";
  // One write per line, in append mode: lines of several threads never interleave.
  if (::write(etat.mJournal, texte.data(), texte.size()) < 0) return;
}

std::string DecrireRequete(unsigned long numero, const void* bloc, int resultat)
{
  std::string ligne;
  if (numero == APCI3120_READ_ANALOG_INPUTS) {
    ligne = "read";
  } else if (numero == APCI3120_WRITE_ANALOG_OUTPUTS && bloc != nullptr) {
    ligne = "write";
    const auto* ecrit = static_cast<const apci3120_write_block*>(bloc);
    for (std::uint32_t valeur : ecrit->values) ligne += " " + std::to_string(valeur);
  } else {
    ligne = "request " + std::to_string(numero);
  }
  return ligne + " -> " + std::to_string(resultat);
}

// Never destroyed: a program's static objects (a global CGoughArt) close their descriptors after
// main returns, in any order with this library's own statics, and still reach the driver then. The
// state stays reachable from here, so LeakSanitizer does not count it as a leak.
CEtatPilote& EtatPilote()
{
  static CEtatPilote& etat = *new CEtatPilote;
  return etat;
}

#ifdef APCI3120SIM_PRELOAD
// The script is read, and the record created, when the library is loaded, not at the first card call.
[[maybe_unused]] const bool kEtatLu = (EtatPilote(), true);
#endif

// Adds first, then trims from the front: with a limit of 2, adding a, b and c leaves b and c. A
// limit of 0 leaves nothing.
template <typename T>
void Garder(std::deque<T>& enregistrements, T enregistrer, std::size_t limite)
{
  enregistrements.push_back(std::move(enregistrer));
  while (enregistrements.size() > limite) enregistrements.pop_front();
}

// What a card path names, in the layout at hand.
struct CTrouvaille
{
  enum CType
  {
    Absent,
    Dossier,
    Noeud
  } mType = Absent;
  const CNoeud* mNoeud = nullptr; // for a node, and for the directory of a node in the proc layout
};

bool AProc(CDisposition disposition)
{
  return disposition == CDisposition::Proc || disposition == CDisposition::LesDeux;
}
bool ADev(CDisposition disposition)
{
  return disposition == CDisposition::Dev || disposition == CDisposition::LesDeux;
}

// The part of `chemin` below `racine` ("" for the root itself, with or without its slash).
bool EstSous(std::string_view chemin, std::string_view racine, std::string_view& reste)
{
  if (chemin.substr(0, racine.size()) != racine) return false;
  reste = chemin.substr(racine.size());
  if (reste.empty()) return true;
  // With the root /dev/apci3120, the path /dev/apci31201 leaves "1" here and is refused, while
  // /dev/apci3120/x leaves "/x" and then "x".
  if (reste[0] != '/') return false;
  reste.remove_prefix(1);
  return true;
}

// Among nodes of the same name the first one added wins. The pointer leads into mNoeuds, so it
// must not be used once a node is added or the list cleared; callers finish with it under the lock
// they found it with.
const CNoeud* TrouverNoeud(const CEtatPilote& etat, std::string_view nom)
{
  for (const CNoeud& noeud : etat.mNoeuds) {
    if (noeud.mNom == nom) return &noeud;
  }
  return nullptr;
}

// Turns a path into what it names, for examining, opening and listing alike. A path in a tree that
// the layout lacks is Absent even when its node exists.
CTrouvaille Trouver(const CEtatPilote& etat, std::string_view chemin)
{
  std::string_view reste;
  if (EstSous(chemin, kRacineProc, reste)) {
    if (!AProc(etat.mDisposition)) return {};
    if (reste.empty()) return {CTrouvaille::Dossier, nullptr};
    // For "a/ctrl", barre is 1, the name is "a" and dessous is "/ctrl". Without a slash barre is
    // npos, so the name takes all of reste and dessous stays empty.
    const std::size_t barre = reste.find('/');
    const CNoeud* noeud = TrouverNoeud(etat, reste.substr(0, barre));
    if (noeud == nullptr) return {};
    const std::string_view dessous = barre == std::string_view::npos ? "" : reste.substr(barre);
    if (dessous.empty() || dessous == "/") return {CTrouvaille::Dossier, noeud};
    if (dessous == "/ctrl") return {CTrouvaille::Noeud, noeud};
    return {};
  }
  if (EstSous(chemin, kRacineDev, reste)) {
    if (!ADev(etat.mDisposition)) return {};
    if (reste.empty()) return {CTrouvaille::Dossier, nullptr};
    // There is no directory per node here: all of reste is compared with the names, a trailing
    // slash included.
    const CNoeud* noeud = TrouverNoeud(etat, reste);
    if (noeud == nullptr) return {};
    return {CTrouvaille::Noeud, noeud};
  }
  return {};
}

apci3120sim_etat DecrireNoeud(const CNoeud& noeud)
{
  if (noeud.mType == CTypeNoeud::FichierOrdinaire) return {S_IFREG | 0644, 0, 0};
  return {S_IFCHR | 0660, noeud.mMajeur, noeud.mMineur};
}

int Echouer(int erreur)
{
  errno = erreur;
  return -1;
}

// Words of a block as the program sent it.
std::vector<std::uint32_t> CopierMots(const void* bloc, std::size_t nombre)
{
  std::vector<std::uint32_t> mots(nombre);
  std::memcpy(mots.data(), bloc, nombre * sizeof(std::uint32_t));
  return mots;
}

int Repondre(CEtatPilote& etat, int fd, unsigned long numero, void* bloc)
{
  CRequete requete;
  requete.mNumero = numero;
  requete.mFd = fd;
  requete.mInstant = std::chrono::steady_clock::now();
  auto enregistrer = [&](int resultat) {
    Noter(etat, DecrireRequete(numero, bloc, resultat));
    Garder(etat.mRequetes, std::move(requete), etat.mLimiteEnregistrements);
    ++etat.mTotalRequetes;
    etat.mRequeteRecue.notify_all();
    return resultat;
  };

  const CNoeud& noeud = etat.mDescripteurs.at(fd);
  if (noeud.mType != CTypeNoeud::PeripheriqueCaractere) return enregistrer(Echouer(ENOTTY));
  if (numero != APCI3120_READ_ANALOG_INPUTS && numero != APCI3120_WRITE_ANALOG_OUTPUTS) {
    return enregistrer(Echouer(ENOTTY));
  }
  if (bloc == nullptr) return enregistrer(Echouer(EFAULT));

  if (numero == APCI3120_READ_ANALOG_INPUTS) {
    std::uint32_t nombre;
    std::memcpy(&nombre, bloc, sizeof nombre);
    // The block runs over count channels, gains and polarities, then the conversion time.
    if (nombre > 16) {
      requete.mBloc = CopierMots(bloc, 1);
      return enregistrer(2);
    }
    requete.mBloc = CopierMots(bloc, 3 * nombre + 2);
  } else {
    requete.mBloc = CopierMots(bloc, sizeof(apci3120_write_block) / sizeof(std::uint32_t));
  }

  CReponse reponse = etat.mReponseParDefaut;
  if (!etat.mReponses.empty()) {
    reponse = etat.mReponses.front();
    etat.mReponses.pop_front();
  }
  if (numero == APCI3120_READ_ANALOG_INPUTS) {
    std::array<std::uint32_t, 16> codes = reponse.mCodes ? *reponse.mCodes : etat.mEntrees;
    // The legs' time passes with every read, refused ones too; codes scripted in the reply win.
    if (etat.mJambes) etat.mJambes->Avancer();
    if (etat.mJambes && !reponse.mCodes) etat.mJambes->Mesurer(codes);
    if (reponse.mResultat == 0) std::memcpy(bloc, codes.data(), sizeof codes);
  } else if (etat.mJambes && reponse.mResultat == 0) {
    const auto* ecrit = static_cast<const apci3120_write_block*>(bloc);
    etat.mJambes->Ecrire(ecrit->first_channel, ecrit->channel_count, ecrit->values);
  }
  if (reponse.mResultat == -1) errno = reponse.mErreur;
  return enregistrer(reponse.mResultat);
}

} // namespace

// Back to a driver without a card. mDescripteurs is left as it is: a descriptor still open keeps
// its own copy of its node and goes on being answered. In a preload build the environment is not
// read again.
void Reinitialiser()
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  etat.mDisposition = CDisposition::Aucune;
  etat.mNoeuds.clear();
  etat.mErreurListe = 0;
  etat.mEntrees.fill(0);
  etat.mReponses.clear();
  etat.mReponseParDefaut = CReponse{};
  etat.mLimiteEnregistrements = kEnregistrementsRecents;
  etat.mRequetes.clear();
  etat.mTotalRequetes = 0;
  etat.mOuvertures.clear();
  etat.mJambes.reset();
}

void PlacerJambes(const CReglagesJambes& reglages)
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  etat.mJambes = std::make_unique<CModeleJambes>(reglages);
}

CEtatJambes LireEtatJambes()
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  return etat.mJambes ? etat.mJambes->LireEtat() : CEtatJambes{};
}

void GarderEnregistrements(std::size_t nombre)
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  etat.mLimiteEnregistrements = nombre;
  while (etat.mRequetes.size() > nombre) etat.mRequetes.pop_front();
  while (etat.mOuvertures.size() > nombre) etat.mOuvertures.pop_front();
}

void ChoisirDisposition(CDisposition disposition)
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  etat.mDisposition = disposition;
}

void AjouterNoeud(const CNoeud& noeud)
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  etat.mNoeuds.push_back(noeud);
}

void ChoisirErreurListe(int erreur)
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  etat.mErreurListe = erreur;
}

void ChoisirCodesEntree(const std::array<std::uint32_t, 16>& codes)
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  etat.mEntrees = codes;
}

// Adds to what is still queued. With 2 replies waiting, the third accepted request gets
// mReponseParDefaut.
void EnfilerReponses(const std::vector<CReponse>& reponses)
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  etat.mReponses.insert(etat.mReponses.end(), reponses.begin(), reponses.end());
}

std::size_t CompterReponsesEnAttente()
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  return etat.mReponses.size();
}

void ChoisirReponseParDefaut(const CReponse& reponse)
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  etat.mReponseParDefaut = reponse;
}

std::vector<CRequete> LireRequetes()
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  return {etat.mRequetes.begin(), etat.mRequetes.end()};
}

std::size_t CompterRequetes()
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  return etat.mTotalRequetes;
}

// `nombre` counts from the last Reinitialiser, not from this call: to wait for one more request,
// pass CompterRequetes() + 1. The wait releases mVerrou, without which no request could be
// answered meanwhile, and the result is false when the delay runs out first.
bool AttendreRequetes(std::size_t nombre, std::chrono::milliseconds delai)
{
  CEtatPilote& etat = EtatPilote();
  std::unique_lock<std::mutex> verrou(etat.mVerrou);
  return etat.mRequeteRecue.wait_for(verrou, delai, [&] { return etat.mTotalRequetes >= nombre; });
}

std::vector<COuverture> LireOuvertures()
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  return {etat.mOuvertures.begin(), etat.mOuvertures.end()};
}

std::vector<int> LireDescripteursOuverts()
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  std::vector<int> descripteurs;
  for (const auto& entree : etat.mDescripteurs) descripteurs.push_back(entree.first);
  return descripteurs;
}

} // namespace apci3120sim

using namespace apci3120sim;

// No exception may leave these: their callers are C.

extern "C" int apci3120sim_est_chemin_carte(const char* chemin)
{
  // Takes no lock and reads constants only, so a thread that already holds mVerrou can call it.
  if (chemin == nullptr) return 0;
  std::string_view reste;
  return EstSous(chemin, kRacineProc, reste) || EstSous(chemin, kRacineDev, reste);
}

extern "C" int apci3120sim_examiner_chemin(const char* chemin, apci3120sim_etat* statut)
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  const CTrouvaille trouvaille = Trouver(etat, chemin);
  Noter(etat, std::string("stat ") + chemin);
  switch (trouvaille.mType) {
  case CTrouvaille::Dossier:
    *statut = {S_IFDIR | 0555, 0, 0};
    return 0;
  case CTrouvaille::Noeud:
    *statut = DecrireNoeud(*trouvaille.mNoeud);
    return 0;
  case CTrouvaille::Absent:
    break;
  }
  return Echouer(ENOENT);
}

extern "C" int apci3120sim_ouvrir(const char* chemin, int drapeaux)
{
  try {
    CEtatPilote& etat = EtatPilote();
    std::lock_guard<std::mutex> verrou(etat.mVerrou);
    COuverture appel{chemin, drapeaux, -1, 0};
    auto enregistrer = [&](int fd, int erreur) {
      Noter(etat, std::string("open ") + chemin + (fd < 0 ? " -> failed" : ""));
      appel.mFd = fd;
      appel.mErreur = erreur;
      Garder(etat.mOuvertures, appel, etat.mLimiteEnregistrements);
      return fd < 0 ? Echouer(erreur) : fd;
    };
    const CTrouvaille trouvaille = Trouver(etat, chemin);
    // Directories are there to be listed with scandir only.
    if (trouvaille.mType == CTrouvaille::Dossier) return enregistrer(-1, ENOTSUP);
    if (trouvaille.mType == CTrouvaille::Absent) return enregistrer(-1, ENOENT);
    if (trouvaille.mNoeud->mErreurOuverture != 0) return enregistrer(-1, trouvaille.mNoeud->mErreurOuverture);
    // The node's descriptor is a real one, of /dev/null (not a card path: the C library opens it).
    const int fd = ::open("/dev/null", O_RDWR | (drapeaux & O_CLOEXEC));
    if (fd < 0) return enregistrer(-1, errno);
    etat.mDescripteurs[fd] = *trouvaille.mNoeud;
    return enregistrer(fd, 0);
  } catch (...) {
    return Echouer(ENOMEM);
  }
}

extern "C" apci3120sim_entree* apci3120sim_lister(const char* dossier, int* nombre)
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  const CTrouvaille trouvaille = Trouver(etat, dossier);
  Noter(etat, std::string("list ") + dossier);
  if (trouvaille.mType == CTrouvaille::Absent) {
    *nombre = Echouer(ENOENT);
    return nullptr;
  }
  if (trouvaille.mType == CTrouvaille::Noeud) {
    *nombre = Echouer(ENOTDIR);
    return nullptr;
  }
  if (etat.mErreurListe != 0) {
    *nombre = Echouer(etat.mErreurListe);
    return nullptr;
  }
  std::vector<std::string_view> noms = {".", ".."};
  if (trouvaille.mNoeud != nullptr) {
    noms.push_back("ctrl");
  } else {
    for (const CNoeud& noeud : etat.mNoeuds) noms.push_back(noeud.mNom);
  }
  auto* entrees = static_cast<apci3120sim_entree*>(std::calloc(noms.size(), sizeof(apci3120sim_entree)));
  if (entrees == nullptr) {
    *nombre = Echouer(ENOMEM);
    return nullptr;
  }
  for (std::size_t i = 0; i < noms.size(); ++i) {
    noms[i].copy(entrees[i].mNom, sizeof entrees[i].mNom - 1);
  }
  *nombre = static_cast<int>(noms.size());
  return entrees;
}

extern "C" int apci3120sim_examiner_descripteur(int fd, apci3120sim_etat* statut, int* traite)
{
  CEtatPilote& etat = EtatPilote();
  std::lock_guard<std::mutex> verrou(etat.mVerrou);
  const auto entree = etat.mDescripteurs.find(fd);
  *traite = entree != etat.mDescripteurs.end();
  if (!*traite) return 0;
  if (entree->second.mErreurFstat != 0) return Echouer(entree->second.mErreurFstat);
  *statut = DecrireNoeud(entree->second);
  return 0;
}

extern "C" int apci3120sim_repondre(int fd, unsigned long requete, void* bloc, int* traite)
{
  try {
    CEtatPilote& etat = EtatPilote();
    std::lock_guard<std::mutex> verrou(etat.mVerrou);
    *traite = etat.mDescripteurs.count(fd) != 0;
    if (!*traite) return 0;
    return Repondre(etat, fd, requete, bloc);
  } catch (...) {
    return Echouer(ENOMEM);
  }
}

extern "C" int apci3120sim_fermer(int fd, int* traite)
{
  {
    // The entry goes before the descriptor is closed. The other way round, an open in another
    // thread could be given the same number and lose its new entry. The lock ends with this block,
    // as one thread cannot take mVerrou twice.
    CEtatPilote& etat = EtatPilote();
    std::lock_guard<std::mutex> verrou(etat.mVerrou);
    *traite = etat.mDescripteurs.erase(fd) != 0;
  }
  // Outside the lock: this close comes back through the entry point, now as an ordinary descriptor.
  return *traite ? ::close(fd) : 0;
}
