#include <labsim/CSegmentPlante.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <thread>
#include <unistd.h>

namespace labsim
{
namespace
{

constexpr std::uint64_t kMagie = 0x31424c5845564c54ull; // "TLVEXLB1" read as little-endian bytes
constexpr auto kAttenteCreateur = std::chrono::seconds(2);

std::uint64_t EnBits(double valeur)
{
  std::uint64_t bits;
  std::memcpy(&bits, &valeur, sizeof bits);
  return bits;
}

double EnDouble(std::uint64_t bits)
{
  double valeur;
  std::memcpy(&valeur, &bits, sizeof valeur);
  return valeur;
}

// The virtual card driver answers fstat and close at the C library's door, under its own lock, and
// its legs open the segment under that lock: the segment reaches the kernel without passing there.
int Examiner(int descripteur, struct stat& etat)
{
  return fstatat(descripteur, "", &etat, AT_EMPTY_PATH);
}

void Fermer(int descripteur)
{
  syscall(SYS_close, descripteur);
}

bool EstVivant(pid_t pid)
{
  return pid > 0 && (kill(pid, 0) == 0 || errno == EPERM);
}

} // namespace

// Shared between processes, so only lock-free atomics, the same on 32- and 64-bit x86.
struct CSegmentPlante::CDonnees
{
  struct CEchantillonBrut
  {
    std::atomic<std::uint64_t> mSequence; // 2i + 1 while sample i is written, 2i + 2 once it is
    std::atomic<std::uint64_t> mInstant;  // a double's bits
    std::array<std::atomic<std::uint64_t>, 6> mCourses;
  };

  std::atomic<std::uint64_t> mMagie; // set last by the creator, once the rest is
  std::atomic<std::uint32_t> mVersion;
  std::atomic<std::uint32_t> mTaille;
  std::atomic<std::uint32_t> mProprietaire;
  std::atomic<std::uint32_t> mHorloge; // the legs', 0 before legs took the segment
  std::atomic<std::int32_t> mEcrivain;
  std::atomic<std::int32_t> mCamera; // the camera that announces its need
  std::atomic<std::uint64_t> mBesoin;
  std::atomic<std::uint64_t> mPublies; // samples published since the legs took the segment
  std::array<CEchantillonBrut, kEchantillons> mEchantillons;
};

static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the segment needs lock-free 64-bit atomics");
static_assert(std::atomic<std::uint32_t>::is_always_lock_free, "the segment needs lock-free 32-bit atomics");

std::string CSegmentPlante::NommerSegment(const std::string& lab)
{
  if (lab.empty() || lab.size() > 200 ||
      lab.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-") != std::string::npos ||
      lab[0] == '.') {
    throw CErreurSegment("lab name \"" + lab +
                         "\" is not 1 to 200 letters, digits, '.', '_' or '-' (not starting with '.')");
  }
  return "/talvex-lab-" + lab;
}

CSegmentPlante::CSegmentPlante(const std::string& lab, CRoleSegment role, CHorlogePlante horloge)
  : mNom(NommerSegment(lab)), mRole(role), mHorloge(horloge)
{
  // One layout for 32- and 64-bit processes (a 32-bit card stand-in beside a 64-bit camera): 64-bit
  // atomics are 8-byte aligned on 32-bit x86 too, where a plain uint64_t in a struct is 4-byte aligned.
  static_assert(alignof(std::atomic<std::uint64_t>) == 8, "the segment's 64-bit words are 8-byte aligned");
  static_assert(sizeof(CDonnees) == 48 + 64 * kEchantillons, "the segment's layout");
  const std::string prefixe = "lab segment " + mNom + ": ";
  const std::string conseil = "; remove /dev/shm" + mNom + " once no process uses it";
  const auto echouer = [&](const std::string& texte) {
    if (mDonnees != nullptr) munmap(mDonnees, sizeof(CDonnees));
    mDonnees = nullptr;
    if (mDescripteur >= 0) Fermer(mDescripteur);
    mDescripteur = -1;
    throw CErreurSegment(prefixe + texte);
  };
  bool createur = false;
  mDescripteur = shm_open(mNom.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (mDescripteur >= 0) {
    createur = true;
    if (ftruncate(mDescripteur, sizeof(CDonnees)) != 0) {
      const std::string erreur = std::strerror(errno);
      shm_unlink(mNom.c_str());
      echouer("cannot be sized: " + erreur);
    }
  } else if (errno == EEXIST) {
    mDescripteur = shm_open(mNom.c_str(), O_RDWR | O_CLOEXEC, 0);
  }
  if (mDescripteur < 0) echouer(std::string("cannot be opened: ") + std::strerror(errno));

  struct stat etat;
  const auto limite = std::chrono::steady_clock::now() + kAttenteCreateur;
  for (;;) {
    if (Examiner(mDescripteur, etat) != 0) echouer(std::string("cannot be examined: ") + std::strerror(errno));
    if (etat.st_uid != geteuid()) {
      echouer("belongs to user " + std::to_string(etat.st_uid) + ", not to this one (" + std::to_string(geteuid()) +
              ")");
    }
    // A segment just created by the other process may not be sized yet.
    if (etat.st_size != 0 || std::chrono::steady_clock::now() > limite) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (static_cast<std::size_t>(etat.st_size) < sizeof(CDonnees)) {
    echouer("is " + std::to_string(etat.st_size) + " bytes, not the " + std::to_string(sizeof(CDonnees)) +
            " of this version" + conseil);
  }
  void* adresse = mmap(nullptr, sizeof(CDonnees), PROT_READ | PROT_WRITE, MAP_SHARED, mDescripteur, 0);
  if (adresse == MAP_FAILED) echouer(std::string("cannot be mapped: ") + std::strerror(errno));
  if (createur) {
    // The new segment's bytes are zeros, which its atomics start from.
    mDonnees = ::new (adresse) CDonnees;
    mDonnees->mVersion.store(kVersionSegment, std::memory_order_relaxed);
    mDonnees->mTaille.store(static_cast<std::uint32_t>(sizeof(CDonnees)), std::memory_order_relaxed);
    mDonnees->mProprietaire.store(geteuid(), std::memory_order_relaxed);
    mDonnees->mMagie.store(kMagie, std::memory_order_release);
  } else {
    mDonnees = static_cast<CDonnees*>(adresse);
    while (mDonnees->mMagie.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < limite) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    const std::uint64_t magie = mDonnees->mMagie.load(std::memory_order_acquire);
    if (magie != kMagie) echouer("is not a lab segment" + conseil);
    const std::uint32_t version = mDonnees->mVersion.load(std::memory_order_relaxed);
    if (version != kVersionSegment) {
      echouer("has version " + std::to_string(version) + ", not " + std::to_string(kVersionSegment) + conseil);
    }
    const std::uint32_t taille = mDonnees->mTaille.load(std::memory_order_relaxed);
    if (taille != sizeof(CDonnees) || static_cast<std::size_t>(etat.st_size) != sizeof(CDonnees)) {
      echouer("is " + std::to_string(etat.st_size) + " bytes, not the " + std::to_string(sizeof(CDonnees)) +
              " of this version" + conseil);
    }
    const std::uint32_t proprietaire = mDonnees->mProprietaire.load(std::memory_order_relaxed);
    if (proprietaire != geteuid()) {
      echouer("was made by user " + std::to_string(proprietaire) + ", not by this one (" + std::to_string(geteuid()) +
              ")");
    }
  }

  if (mRole == CRoleSegment::Jambes) {
    std::int32_t ancien = mDonnees->mEcrivain.load(std::memory_order_acquire);
    for (;;) {
      if (ancien != 0 && ancien != getpid() && EstVivant(ancien)) {
        echouer("the legs of process " + std::to_string(ancien) + " publish in it already");
      }
      if (mDonnees->mEcrivain.compare_exchange_weak(ancien, getpid(), std::memory_order_acq_rel)) break;
    }
    // Afresh: what the legs of an ended run published is not this run's.
    mDonnees->mPublies.store(0, std::memory_order_release);
    mDonnees->mHorloge.store(static_cast<std::uint32_t>(mHorloge), std::memory_order_release);
  }
}

CSegmentPlante::~CSegmentPlante()
{
  if (mDonnees != nullptr) {
    std::int32_t moi = getpid();
    mDonnees->mCamera.compare_exchange_strong(moi, 0, std::memory_order_acq_rel);
    munmap(mDonnees, sizeof(CDonnees));
  }
  if (mDescripteur >= 0) Fermer(mDescripteur);
}

void CSegmentPlante::Publier(const CEchantillonPlante& echantillon)
{
  const std::uint64_t n = mDonnees->mPublies.load(std::memory_order_relaxed);
  if (mHorloge == CHorlogePlante::Virtuelle && n >= kEchantillons) {
    // Sample n - kEchantillons goes, and readers then skip sample n - kEchantillons + 1, whose
    // place the next publication takes: wait while one of them is the latest at or before the
    // camera's need.
    const auto& suivant = mDonnees->mEchantillons[(n + 2) % kEchantillons];
    const double apres = EnDouble(suivant.mInstant.load(std::memory_order_relaxed));
    auto verification = std::chrono::steady_clock::now();
    for (;;) {
      const pid_t camera = mDonnees->mCamera.load(std::memory_order_acquire);
      if (camera == 0 || apres <= EnDouble(mDonnees->mBesoin.load(std::memory_order_acquire))) break;
      if (std::chrono::steady_clock::now() - verification > std::chrono::milliseconds(20)) {
        if (!EstVivant(camera)) break;
        verification = std::chrono::steady_clock::now();
      }
      std::this_thread::sleep_for(std::chrono::microseconds(50));
    }
  }
  auto& place = mDonnees->mEchantillons[n % kEchantillons];
  // A sequence lock without fences (which ThreadSanitizer cannot follow): a reader that takes one
  // new word, stored with release, then finds the odd number stored before it.
  place.mSequence.store(2 * n + 1, std::memory_order_relaxed);
  place.mInstant.store(EnBits(echantillon.mInstant), std::memory_order_release);
  for (int k = 0; k < 6; ++k) place.mCourses[k].store(EnBits(echantillon.mCourses[k]), std::memory_order_release);
  place.mSequence.store(2 * n + 2, std::memory_order_release);
  mDonnees->mPublies.store(n + 1, std::memory_order_release);
}

std::optional<CEchantillonPlante> CSegmentPlante::LireIndice(std::uint64_t indice) const
{
  const auto& place = mDonnees->mEchantillons[indice % kEchantillons];
  const std::uint64_t attendu = 2 * indice + 2;
  if (place.mSequence.load(std::memory_order_acquire) != attendu) return std::nullopt;
  CEchantillonPlante echantillon;
  // Acquire loads: the second look at the sequence cannot move before them.
  echantillon.mInstant = EnDouble(place.mInstant.load(std::memory_order_acquire));
  for (int k = 0; k < 6; ++k) echantillon.mCourses[k] = EnDouble(place.mCourses[k].load(std::memory_order_acquire));
  if (place.mSequence.load(std::memory_order_relaxed) != attendu) return std::nullopt;
  return echantillon;
}

CLecturePlante CSegmentPlante::LireA(double instant) const
{
  CLecturePlante lecture;
  // A sample overwritten under the reader's eyes sends it back to the newest count; the legs would
  // have to publish a whole ring between two looks for a look to fail.
  for (int essai = 0; essai < 1000; ++essai) {
    const std::uint64_t n = mDonnees->mPublies.load(std::memory_order_acquire);
    if (n == 0) return lecture;
    // The oldest place may be being overwritten.
    std::uint64_t bas = n > kEchantillons ? n - kEchantillons + 1 : 0;
    std::uint64_t haut = n - 1;
    const auto premier = LireIndice(bas);
    if (!premier) continue;
    if (premier->mInstant > instant) {
      lecture.mEtat = n > kEchantillons ? CLecturePlante::CEtat::Perdu : CLecturePlante::CEtat::AvantTout;
      lecture.mEchantillon = *premier;
      return lecture;
    }
    bool relire = false;
    while (bas < haut) {
      const std::uint64_t milieu = bas + (haut - bas + 1) / 2;
      const auto echantillon = LireIndice(milieu);
      if (!echantillon) {
        relire = true;
        break;
      }
      if (echantillon->mInstant <= instant) {
        bas = milieu;
      } else {
        haut = milieu - 1;
      }
    }
    if (relire) continue;
    const auto trouve = LireIndice(bas);
    if (!trouve) continue;
    lecture.mEtat = CLecturePlante::CEtat::Trouve;
    lecture.mEchantillon = *trouve;
    return lecture;
  }
  return LireDernier();
}

CLecturePlante CSegmentPlante::LireDernier() const
{
  CLecturePlante lecture;
  for (;;) {
    const std::uint64_t n = mDonnees->mPublies.load(std::memory_order_acquire);
    if (n == 0) return lecture;
    if (const auto echantillon = LireIndice(n - 1)) {
      lecture.mEtat = CLecturePlante::CEtat::Trouve;
      lecture.mEchantillon = *echantillon;
      return lecture;
    }
  }
}

pid_t CSegmentPlante::LireEcrivain() const
{
  return mDonnees->mEcrivain.load(std::memory_order_acquire);
}

bool CSegmentPlante::EstEcrivainVivant() const
{
  return EstVivant(LireEcrivain());
}

std::optional<CHorlogePlante> CSegmentPlante::LireHorlogeEcrivain() const
{
  const std::uint32_t horloge = mDonnees->mHorloge.load(std::memory_order_acquire);
  if (horloge == static_cast<std::uint32_t>(CHorlogePlante::Reelle)) return CHorlogePlante::Reelle;
  if (horloge == static_cast<std::uint32_t>(CHorlogePlante::Virtuelle)) return CHorlogePlante::Virtuelle;
  return std::nullopt;
}

void CSegmentPlante::AnnoncerBesoin(double instant)
{
  mDonnees->mBesoin.store(EnBits(instant), std::memory_order_release);
  mDonnees->mCamera.store(getpid(), std::memory_order_release);
}

} // namespace labsim
