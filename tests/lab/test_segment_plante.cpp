// The plant segment as two processes (or threads) share it: real POSIX shared memory under /dev/shm.
#include <labsim/CSegmentPlante.h>

#include "support/ProcessusEnfant.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace
{

using labsim::CEchantillonPlante;
using labsim::CErreurSegment;
using labsim::CHorlogePlante;
using labsim::CLecturePlante;
using labsim::CRoleSegment;
using labsim::CSegmentPlante;

// A lab of the test's own, removed at the end.
class CLabTemporaire
{
public:
  explicit CLabTemporaire(const std::string& nom) : mNom(nom + "-" + std::to_string(getpid()))
  {
    shm_unlink(Chemin().c_str());
  }
  ~CLabTemporaire() { shm_unlink(Chemin().c_str()); }
  const std::string& Nom() const { return mNom; }
  std::string Chemin() const { return "/talvex-lab-" + mNom; }

private:
  std::string mNom;
};

// A sample whose strokes all follow from its time, so that a torn one shows. The check recomputes them
// and compares exactly: each operation must round to double, not stay in the x87 unit's 80 bits.
static_assert(FLT_EVAL_METHOD == 0, "built with talvex_double_ieee");
CEchantillonPlante FormerEchantillon(double instant)
{
  CEchantillonPlante e;
  e.mInstant = instant;
  for (int k = 0; k < 6; ++k) e.mCourses[k] = instant * (k + 1) + 0.001 * k;
  return e;
}

void VerifierEntier(const CEchantillonPlante& e)
{
  for (int k = 0; k < 6; ++k) ASSERT_EQ(e.mCourses[k], e.mInstant * (k + 1) + 0.001 * k) << "leg " << k;
}

TEST(SegmentPlante, LesNomsDeLabQuiNeFontPasUnNomDeSegmentSontRefuses)
{
  EXPECT_EQ(CSegmentPlante::NommerSegment("banc_2.a-b"), "/talvex-lab-banc_2.a-b");
  for (const std::string& nom : std::vector<std::string>{"", "a/b", ".cache", "a b", std::string(201, 'x'), "lab\n"}) {
    EXPECT_THROW(CSegmentPlante::NommerSegment(nom), CErreurSegment) << nom;
  }
}

TEST(SegmentPlante, LaCameraTrouveLeDernierEchantillonAvantChaqueInstant)
{
  CLabTemporaire lab("lecture");
  // The camera first: it finds nothing until the legs publish.
  CSegmentPlante camera(lab.Nom(), CRoleSegment::Camera, CHorlogePlante::Reelle);
  EXPECT_EQ(camera.LireDernier().mEtat, CLecturePlante::CEtat::Rien);
  EXPECT_EQ(camera.LireEcrivain(), 0);
  EXPECT_FALSE(camera.LireHorlogeEcrivain());
  CSegmentPlante jambes(lab.Nom(), CRoleSegment::Jambes, CHorlogePlante::Reelle);
  EXPECT_EQ(camera.LireEcrivain(), getpid());
  EXPECT_EQ(camera.LireHorlogeEcrivain(), CHorlogePlante::Reelle);
  for (int i = 1; i <= 100; ++i) jambes.Publier(FormerEchantillon(i * 0.01));

  struct CCas
  {
    double instant;
    CLecturePlante::CEtat etat;
    double trouve;
  } cas[] = {
    {0.005, CLecturePlante::CEtat::AvantTout, 0.01}, {0.01, CLecturePlante::CEtat::Trouve, 0.01},
    {0.0149, CLecturePlante::CEtat::Trouve, 0.01},   {0.5, CLecturePlante::CEtat::Trouve, 0.5},
    {0.9999, CLecturePlante::CEtat::Trouve, 0.99},   {7, CLecturePlante::CEtat::Trouve, 1.0},
  };
  for (const CCas& c : cas) {
    const CLecturePlante lu = camera.LireA(c.instant);
    EXPECT_EQ(lu.mEtat, c.etat) << c.instant;
    EXPECT_DOUBLE_EQ(lu.mEchantillon.mInstant, c.trouve) << c.instant;
    VerifierEntier(lu.mEchantillon);
  }
  EXPECT_DOUBLE_EQ(camera.LireDernier().mEchantillon.mInstant, 1.0);

  // Far more than the ring holds: the oldest are gone.
  for (std::size_t i = 101; i <= 3 * labsim::kEchantillons; ++i) jambes.Publier(FormerEchantillon(i * 0.01));
  const CLecturePlante vieux = camera.LireA(0.5);
  EXPECT_EQ(vieux.mEtat, CLecturePlante::CEtat::Perdu);
  EXPECT_GT(vieux.mEchantillon.mInstant, 0.5);
  // Half a ring back from the newest is still kept.
  const double garde = (3 * labsim::kEchantillons - labsim::kEchantillons / 2) * 0.01;
  EXPECT_EQ(camera.LireA(garde).mEtat, CLecturePlante::CEtat::Trouve);
  EXPECT_NEAR(camera.LireA(garde + 0.005).mEchantillon.mInstant, garde, 1e-9);
}

// What the legs publish is what the camera reads, bit for bit, whatever the value: on 32-bit x86 the
// segment's 64-bit words go through the x87 unit's integer loads and stores.
TEST(SegmentPlante, ChaqueEchantillonEstLuBitPourBitCommeIlFutPublie)
{
  CLabTemporaire lab("bits");
  CSegmentPlante jambes(lab.Nom(), CRoleSegment::Jambes, CHorlogePlante::Reelle);
  CSegmentPlante camera(lab.Nom(), CRoleSegment::Camera, CHorlogePlante::Reelle);
  const double valeurs[] = {-0.0,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            std::numeric_limits<double>::max(),
                            -std::numeric_limits<double>::infinity(),
                            1.0 / 3.0,
                            0.1,
                            -0.07999999999999999,
                            std::nextafter(0.14, 1.0)};
  double instant = 1;
  for (const double v : valeurs) {
    CEchantillonPlante e;
    e.mInstant = instant;
    for (int k = 0; k < 6; ++k) e.mCourses[k] = k % 2 == 0 ? v : -v;
    jambes.Publier(e);
    for (const CLecturePlante& lu : {camera.LireDernier(), camera.LireA(instant + 0.5)}) {
      ASSERT_EQ(lu.mEtat, CLecturePlante::CEtat::Trouve);
      EXPECT_EQ(std::memcmp(&lu.mEchantillon, &e, sizeof e), 0) << v;
    }
    instant = std::nextafter(instant, 2.0);
  }
}

TEST(SegmentPlante, DesJambesNeuvesRepartentAZeroEtDeuxJambesVivantesSontRefusees)
{
  CLabTemporaire lab("reprise");
  // Legs of an earlier run, in a process that has ended.
  const CResultatEnfant avant = ExecuterDansEnfant([&] {
    CSegmentPlante jambes(lab.Nom(), CRoleSegment::Jambes, CHorlogePlante::Virtuelle);
    jambes.Publier(FormerEchantillon(3));
  });
  ASSERT_EQ(avant.mStatut, 0) << avant.mErreurs;
  CSegmentPlante camera(lab.Nom(), CRoleSegment::Camera, CHorlogePlante::Reelle);
  EXPECT_EQ(camera.LireDernier().mEtat, CLecturePlante::CEtat::Trouve);
  EXPECT_NE(camera.LireEcrivain(), 0);
  EXPECT_FALSE(camera.EstEcrivainVivant());
  EXPECT_EQ(camera.LireHorlogeEcrivain(), CHorlogePlante::Virtuelle);

  CSegmentPlante jambes(lab.Nom(), CRoleSegment::Jambes, CHorlogePlante::Reelle);
  EXPECT_TRUE(camera.EstEcrivainVivant());
  EXPECT_EQ(camera.LireDernier().mEtat, CLecturePlante::CEtat::Rien);
  EXPECT_EQ(camera.LireHorlogeEcrivain(), CHorlogePlante::Reelle);

  const CResultatEnfant seconde = ExecuterDansEnfant([&] {
    try {
      CSegmentPlante autres(lab.Nom(), CRoleSegment::Jambes, CHorlogePlante::Reelle);
    } catch (const CErreurSegment& e) {
      std::fprintf(stderr, "%s\n", e.what());
      _exit(3);
    }
  });
  EXPECT_EQ(seconde.mStatut, 3);
  EXPECT_EQ(seconde.mErreurs, "lab segment " + lab.Chemin() + ": the legs of process " + std::to_string(getpid()) +
                                " publish in it already\n");
}

// A segment spoiled at one field of its header, or by its size or owner.
struct CSegmentGate
{
  const char* nom;
  std::function<void(int descripteur, unsigned char* octets)> gater;
  const char* erreur; // what follows "lab segment /talvex-lab-NAME: "
};

TEST(SegmentPlante, UnSegmentDUneAutreVersionTailleOuProprietaireEstRefuseEnUneLigne)
{
  const std::vector<CSegmentGate> cas{
    {"magie", [](int, unsigned char* o) { o[0] ^= 1; }, "is not a lab segment; remove /dev/shm"},
    {"version", [](int, unsigned char* o) { o[8] = 2; }, "has version 2, not 1; remove /dev/shm"},
    {"taille-entete", [](int, unsigned char* o) { o[12] ^= 8; }, "bytes, not the"},
    {"taille-fichier", [](int d, unsigned char*) { ASSERT_EQ(ftruncate(d, 4096), 0); }, "is 4096 bytes, not the"},
    {"plus-grand", [](int d, unsigned char*) { ASSERT_EQ(ftruncate(d, 1 << 22), 0); }, "bytes, not the"},
    {"createur", [](int, unsigned char* o) { o[16] ^= 1; }, "was made by user 1, not by this one (0)"},
    {"proprietaire", [](int d, unsigned char*) { ASSERT_EQ(fchown(d, 12345, 12345), 0); },
     "belongs to user 12345, not to this one (0)"},
  };
  for (const CSegmentGate& c : cas) {
    CLabTemporaire lab(std::string("gate-") + c.nom);
    {
      CSegmentPlante neuf(lab.Nom(), CRoleSegment::Camera, CHorlogePlante::Reelle);
    }
    const int d = shm_open(lab.Chemin().c_str(), O_RDWR, 0);
    ASSERT_GE(d, 0);
    void* adresse = mmap(nullptr, 4096, PROT_READ | PROT_WRITE, MAP_SHARED, d, 0);
    ASSERT_NE(adresse, MAP_FAILED);
    c.gater(d, static_cast<unsigned char*>(adresse));
    munmap(adresse, 4096);
    close(d);
    for (CRoleSegment role : {CRoleSegment::Camera, CRoleSegment::Jambes}) {
      try {
        CSegmentPlante gate(lab.Nom(), role, CHorlogePlante::Reelle);
        ADD_FAILURE() << c.nom << ": accepted";
      } catch (const CErreurSegment& e) {
        const std::string texte = e.what();
        EXPECT_EQ(texte.rfind("lab segment " + lab.Chemin() + ": ", 0), 0u) << texte;
        EXPECT_NE(texte.find(c.erreur), std::string::npos) << c.nom << ": " << texte;
        EXPECT_EQ(texte.find('\n'), std::string::npos) << texte;
      }
    }
  }
}

// Under ThreadSanitizer: the legs publish from one thread while cameras read from others, each
// through a mapping of its own, as in two processes; no sample read is torn.
TEST(SegmentPlante, LesLecteursNeVoientJamaisUnEchantillonDechire)
{
  CLabTemporaire lab("dechire");
  CSegmentPlante jambes(lab.Nom(), CRoleSegment::Jambes, CHorlogePlante::Reelle);
  constexpr int kPublications = 200000;
  std::atomic<bool> fini{false};
  std::atomic<int> prets{0};
  std::thread ecrivain([&] {
    // Once both readers look.
    while (prets < 2) std::this_thread::yield();
    for (int i = 1; i <= kPublications; ++i) jambes.Publier(FormerEchantillon(i * 1e-3));
    fini = true;
  });
  std::vector<std::thread> lecteurs;
  std::atomic<long> lectures{0};
  for (int l = 0; l < 2; ++l) {
    lecteurs.emplace_back([&, l] {
      CSegmentPlante camera(lab.Nom(), CRoleSegment::Camera, CHorlogePlante::Reelle);
      double precedent = 0;
      ++prets;
      // At least one look each, however the threads are scheduled.
      do {
        const CLecturePlante dernier = camera.LireDernier();
        if (dernier.mEtat == CLecturePlante::CEtat::Rien) continue;
        VerifierEntier(dernier.mEchantillon);
        EXPECT_GE(dernier.mEchantillon.mInstant, precedent);
        precedent = dernier.mEchantillon.mInstant;
        const CLecturePlante avant = camera.LireA(precedent - 0.5 * (l + 1));
        VerifierEntier(avant.mEchantillon);
        ++lectures;
      } while (!fini);
    });
  }
  ecrivain.join();
  for (auto& t : lecteurs) t.join();
  EXPECT_GT(lectures.load(), 0);
  CSegmentPlante camera(lab.Nom(), CRoleSegment::Camera, CHorlogePlante::Reelle);
  EXPECT_DOUBLE_EQ(camera.LireDernier().mEchantillon.mInstant, kPublications * 1e-3);
}

// On the virtual clock the legs keep the sample the camera said it needs, however far they run.
TEST(SegmentPlante, SurLHorlogeVirtuelleLesJambesGardentLEchantillonAttendu)
{
  CLabTemporaire lab("attente");
  CSegmentPlante jambes(lab.Nom(), CRoleSegment::Jambes, CHorlogePlante::Virtuelle);
  CSegmentPlante camera(lab.Nom(), CRoleSegment::Camera, CHorlogePlante::Virtuelle);
  camera.AnnoncerBesoin(0.0205);
  std::atomic<int> publies{0};
  const int total = 3 * static_cast<int>(labsim::kEchantillons);
  std::thread ecrivain([&] {
    for (int i = 1; i <= total; ++i) {
      jambes.Publier(FormerEchantillon(i * 1e-3));
      publies = i;
    }
  });
  // Frame after frame, each 0.1 s of virtual time after the last: the legs wait for each.
  for (double besoin = 0.0205; besoin < total * 1e-3; besoin += 0.1) {
    camera.AnnoncerBesoin(besoin);
    while (camera.LireDernier().mEchantillon.mInstant < besoin) std::this_thread::yield();
    const CLecturePlante lu = camera.LireA(besoin);
    ASSERT_EQ(lu.mEtat, CLecturePlante::CEtat::Trouve) << besoin;
    EXPECT_NEAR(lu.mEchantillon.mInstant, std::floor(besoin * 1000) * 1e-3, 1e-12) << besoin;
    VerifierEntier(lu.mEchantillon);
  }
  camera.AnnoncerBesoin(1e9);
  ecrivain.join();
  EXPECT_EQ(publies.load(), total);
}

} // namespace
