// The virtual driver's boundary: what reaches it and what goes on to the C library.
#include "support/CartesVirtuelles.h"
#include "support/CTestCarteVirtuelle.h"

#include <legdrive/CGoughArt.h>
#include <legdrive/apci3120_driver.h>

#include "support/CCaptureSorties.h"

#include <gtest/gtest-spi.h>

#include <cerrno>
#include <limits>
#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

// Checks that the virtual driver answers for the card's paths and descriptors and leaves the
// others to the C library. The fixture sets up one card node, and the tests then reach it through
// plain calls, large-file helpers and the older stat entry points, which must agree. What the
// driver recorded (openings, requests, open descriptors) is compared with what was done. The later
// tests cover the scripted replies, the bounded records, and the fixture's own check that scripted
// replies are used up.
extern "C"
{
  // Compiled with _FILE_OFFSET_BITS=64 (stat64, fstat64, open64 and scandir64 on 32-bit x86).
  int examiner_mode_64(const char* chemin, unsigned* mode, unsigned* mineur_rdev);
  int ouvrir_64(const char* chemin);
  int examiner_descripteur_64(int fd, unsigned* mode, unsigned* mineur_rdev);
  int compter_entrees_64(const char* dossier);
  // The entry points of programs built against a C library older than 2.33.
  int __xstat(int version, const char* chemin, struct stat* buf);
  int __fxstat(int version, int fd, struct stat* buf);
}

namespace
{

class PiloteVirtuel : public CTestCarteVirtuelle
{
protected:
  void SetUp() override
  {
    CTestCarteVirtuelle::SetUp();
    apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
    // Node name 0 and minor 3 differ on purpose: a test that reads back minor 3 knows it came from
    // the node's description and not from its name.
    apci3120sim::AjouterNoeud(DecrireCarte("0", 3));
  }
};

TEST_F(PiloteVirtuel, AutresCheminsEtDescripteursVontALaBibliothequeC)
{
  // /proc/self is a link to a directory, so S_ISDIR also shows that the link was followed.
  struct stat etat;
  ASSERT_EQ(stat("/proc/self", &etat), 0);
  EXPECT_TRUE(S_ISDIR(etat.st_mode));
  // The name begins like the driver's directory without being below it, so a bare prefix match
  // would not do.
  EXPECT_EQ(stat("/dev/apci3120-not-ours", &etat), -1);
  EXPECT_EQ(errno, ENOENT);

  // A pipe gives descriptors the driver did not open: the three bytes written must come back as
  // FIONREAD's count.
  int butees[2];
  ASSERT_EQ(pipe(butees), 0);
  ASSERT_EQ(write(butees[1], "abc", 3), 3);
  int enAttente = 0;
  EXPECT_EQ(ioctl(butees[0], FIONREAD, &enAttente), 0);
  EXPECT_EQ(enAttente, 3);
  ASSERT_EQ(fstat(butees[0], &etat), 0);
  EXPECT_TRUE(S_ISFIFO(etat.st_mode));
  EXPECT_EQ(close(butees[0]), 0);
  EXPECT_EQ(close(butees[1]), 0);
  // The second close is deliberate: EBADF proves that the first one really released the
  // descriptor. Nothing may open a descriptor between the two, or it could take the same number.
  EXPECT_EQ(close(butees[1]), -1);
  EXPECT_EQ(errno, EBADF);

  dirent** list = nullptr;
  const int nombre = scandir("/proc/self/fd", &list, nullptr, alphasort);
  // "." and ".." already make two entries, so more than two means that real descriptors were
  // listed.
  EXPECT_GT(nombre, 2);
  // scandir allocates each entry and the array separately; on failure it returns -1, so the loop
  // is skipped and the null list is freed harmlessly.
  for (int i = 0; i < nombre; ++i) free(list[i]);
  free(list);

  // None of the calls above may leave a record, not even the ioctl on the pipe.
  EXPECT_TRUE(apci3120sim::LireOuvertures().empty());
  EXPECT_EQ(apci3120sim::CompterRequetes(), 0u);
}

TEST_F(PiloteVirtuel, RepondAuxPointsDEntreeGrandsFichiersEtAnciensDeLaMemeFacon)
{
  unsigned mode = 0, mineur = 0;
  ASSERT_EQ(examiner_mode_64("/dev/apci3120", &mode, &mineur), 0);
  EXPECT_TRUE(S_ISDIR(mode));
  EXPECT_EQ(compter_entrees_64("/dev/apci3120/"), 3); // ".", ".." and "0"

  // This one descriptor, opened by the large-file route, goes through both fstat variants and then
  // a plain close, so the routes must share the same table of descriptors.
  const int fd = ouvrir_64("/dev/apci3120/0");
  ASSERT_GE(fd, 0);
  ASSERT_EQ(examiner_descripteur_64(fd, &mode, &mineur), 0);
  EXPECT_TRUE(S_ISCHR(mode));
  EXPECT_EQ(mineur, 3u);

  struct stat etat;
  ASSERT_EQ(__fxstat(1, fd, &etat), 0);
  EXPECT_TRUE(S_ISCHR(etat.st_mode));
  EXPECT_EQ(major(etat.st_rdev), 240u);
  ASSERT_EQ(__xstat(1, "/dev/apci3120/0", &etat), 0);
  EXPECT_EQ(minor(etat.st_rdev), 3u);
  EXPECT_EQ(close(fd), 0);
  EXPECT_TRUE(apci3120sim::LireDescripteursOuverts().empty());
}

TEST_F(PiloteVirtuel, RefuseCeQueLaCarteNeFaitPas)
{
  const int fd = open("/dev/apci3120/0", O_RDWR);
  ASSERT_GE(fd, 0);
  int argument = 0;
  // The request that counted a pipe's bytes in the earlier test is unknown to the card, hence
  // ENOTTY.
  EXPECT_EQ(ioctl(fd, FIONREAD, &argument), -1);
  EXPECT_EQ(errno, ENOTTY);
  EXPECT_EQ(open("/dev/apci3120/1", O_RDWR), -1);
  EXPECT_EQ(errno, ENOENT);
  EXPECT_EQ(open("/proc/sys/apci3120/0/ctrl", O_RDWR), -1) << "no proc directory in this layout";
  EXPECT_EQ(errno, ENOENT);
  close(fd);
  // Only the refused ioctl is recorded, not the two failed opens; its block is empty because the
  // number is not one of the card's requests.
  ASSERT_EQ(apci3120sim::LireRequetes().size(), 1u);
  EXPECT_EQ(apci3120sim::LireRequetes()[0].mNumero, static_cast<unsigned long>(FIONREAD));
  EXPECT_TRUE(apci3120sim::LireRequetes()[0].mBloc.empty());
}

TEST_F(PiloteVirtuel, ReponsesScripteesViennentTourATourPuisLaReponseParDefaut)
{
  const int fd = open("/dev/apci3120/0", O_RDWR);
  ASSERT_GE(fd, 0);
  // Codes carried by a reply take precedence over the chosen input codes: the first read gives 77,
  // not a code from CalculerCodesDepuisMille.
  std::array<std::uint32_t, 16> propre{};
  propre.fill(77);
  apci3120sim::ChoisirCodesEntree(CalculerCodesDepuisMille());
  apci3120sim::EnfilerReponses({{0, 0, propre}, {-1, EIO, {}}, {3, 0, {}}});
  apci3120sim::ChoisirReponseParDefaut({-1, EAGAIN, {}});
  std::vector<int> resultats, erreurs;
  std::vector<std::uint32_t> premiersMots;
  for (int i = 0; i < 5; ++i) {
    // The block is rebuilt each turn because a successful read overwrites it from its first word.
    // That word starts at 16, so 77 means filled and 16 means left alone, as after an error or the
    // positive result 3.
    apci3120_read_block bloc{};
    bloc.channel_count = 16;
    errno = 0;
    resultats.push_back(ioctl(fd, APCI3120_READ_ANALOG_INPUTS, &bloc));
    erreurs.push_back(errno);
    premiersMots.push_back(bloc.channel_count);
  }
  close(fd);
  EXPECT_EQ(resultats, (std::vector<int>{0, -1, 3, -1, -1}));
  EXPECT_EQ(erreurs, (std::vector<int>{0, EIO, 0, EAGAIN, EAGAIN}));
  EXPECT_EQ(premiersMots, (std::vector<std::uint32_t>{77, 16, 16, 16, 16}));
}

// A program that polls the card for hours must not make the driver grow: it keeps the recent records.
TEST_F(PiloteVirtuel, GardeLesEnregistrementsRecentsSaufOrdreDeTousLesGarder)
{
  // 3000 rounds exceed the default length of 1024, so the default case has to drop records while
  // the last case must keep them all.
  struct CCas
  {
    const char* mNom;
    std::size_t mGarder; // 0: the default
    std::size_t mGardees;
  } cas[] = {
    {"default", 0, 1024},
    {"told a length", 10, 10},
    {"told to keep all", std::numeric_limits<std::size_t>::max(), 3000},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.mNom);
    // Each case starts afresh, so the layout and the card are set again before any opening.
    apci3120sim::Reinitialiser();
    apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
    apci3120sim::AjouterNoeud(DecrireCarte("0", 0));
    if (c.mGarder != 0) apci3120sim::GarderEnregistrements(c.mGarder);
    for (std::uint32_t i = 0; i < 3000; ++i) {
      const int fd = open("/dev/apci3120/0", O_RDWR);
      ASSERT_GE(fd, 0);
      apci3120_write_block bloc{};
      bloc.first_channel = i; // tells the requests apart
      ASSERT_EQ(ioctl(fd, APCI3120_WRITE_ANALOG_OUTPUTS, &bloc), 0);
      close(fd);
    }
    // The count covers every request made, not the records still held: with a length of 10 it is
    // still 3000, and a wait for 3000 returns at once.
    EXPECT_EQ(apci3120sim::CompterRequetes(), 3000u);
    EXPECT_TRUE(apci3120sim::AttendreRequetes(3000, std::chrono::milliseconds(0)));
    const std::vector<apci3120sim::CRequete> requetes = apci3120sim::LireRequetes();
    ASSERT_EQ(requetes.size(), c.mGardees);
    EXPECT_EQ(apci3120sim::LireOuvertures().size(), c.mGardees);
    for (std::size_t i = 0; i < requetes.size(); ++i) {
      // With 10 records kept, the first holds 3000 - 10 + 0 = 2990 and the last 2999.
      ASSERT_EQ(requetes[i].mBloc[0], 3000 - c.mGardees + i) << "the most recent, oldest first";
    }
  }
}

// A scripted reply that no request takes is an exchange that never happened: the fixture fails the
// test that scripted it, and passes one whose replies were all taken.
class CasScripte : public CTestCarteVirtuelle
{
public:
  // The number of reads decides how many of the two scripted replies are taken.
  explicit CasScripte(int lectures) : mLectures(lectures) {}
  void Executer()
  {
    // GoogleTest does not run this object, so SetUp and TearDown are called by hand, in the order
    // it would use.
    SetUp();
    PreparerUneCarte();
    CGoughArt art;
    CCaptureSorties silence;
    art.Ouvrir();
    // Queued after Ouvrir, so that the reads below are what takes the replies.
    apci3120sim::EnfilerReponses({apci3120sim::CReponse{7, 0, {}}, apci3120sim::CReponse{8, 0, {}}});
    double codes[6];
    for (int i = 0; i < mLectures; ++i) art.LireTensionsCodeurs(codes);
    silence.Arreter();
    TearDown();
    // Drops any reply left over, so that the next run does not inherit it.
    apci3120sim::Reinitialiser();
  }

private:
  // Needed only to make the class concrete, as TestBody is pure virtual in the base.
  void TestBody() override {}
  int mLectures;
};

TEST(CarteStricte, ReponseScripteeJamaisPriseFaitEchouerLeTest)
{
  // The macro wants exactly one nonfatal failure with this text, so the fixture must report
  // leftovers once, whether one reply remains or two.
  EXPECT_NONFATAL_FAILURE(CasScripte(1).Executer(), "scripted replies that no card request took");
  EXPECT_NONFATAL_FAILURE(CasScripte(0).Executer(), "scripted replies that no card request took");
  CasScripte(2).Executer();
  CasScripte(3).Executer(); // a request beyond the script takes the default reply
}

} // namespace
