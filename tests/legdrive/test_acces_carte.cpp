// Writing the eight analog outputs and reading the sixteen analog inputs.
#include <legdrive/CGoughArt.h>
#include <legdrive/apci3120_driver.h>

#include "support/Constantes.h"
#include "support/CCaptureSorties.h"
#include "support/CartesVirtuelles.h"
#include "support/Fichiers.h"
#include "support/CTestCarteVirtuelle.h"
#include "support/CTestUneCarteOuverte.h"
#include "support/Textes.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <limits>
#include <memory>
#include <unistd.h>

namespace
{

using apci3120sim::CReponse;

using AccesCarte = CTestUneCarteOuverte;

// The block words a read request is sent with.
std::vector<std::uint32_t> LireBlocEnvoye()
{
  std::vector<std::uint32_t> mots(50, 0);
  mots[0] = 16;
  // Channel j is asked for in word 1 + j, while the answer holds the code of channel j in word j.
  // A block that comes back unchanged therefore gives a leg on channel 12 the value 11;
  // kCodesDuBlocIntact follows from that shift.
  for (std::uint32_t j = 0; j < 16; ++j) mots[1 + j] = j;
  mots[49] = 10;
  return mots;
}

// What the six legs get from a block the driver left as it was sent: words 1, 4, 5, 12, 14, 9.
const double kCodesDuBlocIntact[6] = {0, 3, 4, 11, 13, 8};

TEST_F(AccesCarte, EcritureBorneTronqueEtSignaleChaqueSortie)
{
  const double codes[8] = {4999.99, 5000,    5000.9, 11999.99,
                           12000,   12000.5, -3,     std::numeric_limits<double>::quiet_NaN()};
  const std::uint32_t envoyes[8] = {5000, 5000, 5000, 11999, 12000, 12000, 5000, 5000};

  CCaptureSorties capture;
  const int resultat = mArt.EnvoyerTensionsCodeurs(codes);
  capture.Arreter();

  EXPECT_EQ(resultat, 0);
  std::string attendu;
  for (int j = 0; j < 8; ++j)
    attendu += "Write " + std::to_string(envoyes[j]) + " on channel " + std::to_string(j) + "\n";
  EXPECT_EQ(capture.LireSortie(), attendu);
  EXPECT_EQ(capture.LireErreurs(), "");

  ASSERT_EQ(apci3120sim::LireRequetes().size(), 1u);
  const apci3120sim::CRequete requete = apci3120sim::LireRequetes()[0];
  EXPECT_EQ(requete.mNumero, 0x40044107UL);
  EXPECT_EQ(requete.mFd, mArt.mCartes.Descripteur(0));
  // One request carries the eight outputs: ten leading words, then the codes in channel order in
  // words 10 to 17. The block is compared whole, so an extra or displaced word fails too.
  std::vector<std::uint32_t> bloc = {0, 8, 0, 0, 0, 0, 0, 0, 0, 0};
  bloc.insert(bloc.end(), envoyes, envoyes + 8);
  EXPECT_EQ(requete.mBloc, bloc);
}

// A driver answer and the exact text it must produce, used for both writing and reading. In the
// cases below, mErreur is nonzero only where mResultat is -1.
struct CCasResultat
{
  int mResultat;
  int mErreur;
  const char* mSortie;
  const char* mErreurs;
};

void PrintTo(const CCasResultat& c, std::ostream* os)
{
  *os << "resultat " << c.mResultat << " errno " << c.mErreur;
}

class ResultatEcriture : public AccesCarte, public ::testing::WithParamInterface<CCasResultat>
{
};

// The output is compared whole, so a nonzero result must print its message and no "Write" line,
// although codes 6000 to 6007 are all in range. The caller gets the driver's number back
// unchanged.
TEST_P(ResultatEcriture, EstSignaleEtRendu)
{
  // The queued answer replaces the success that the next request would otherwise get; its empty
  // last member supplies no input codes.
  apci3120sim::EnfilerReponses({CReponse{GetParam().mResultat, GetParam().mErreur, {}}});
  const double codes[8] = {6000, 6001, 6002, 6003, 6004, 6005, 6006, 6007};
  CCaptureSorties capture;
  const int resultat = mArt.EnvoyerTensionsCodeurs(codes);
  capture.Arreter();
  EXPECT_EQ(resultat, GetParam().mResultat);
  EXPECT_EQ(capture.LireSortie(), GetParam().mSortie);
  EXPECT_EQ(capture.LireErreurs(), GetParam().mErreurs);
}

// Results 1 to 5 have a message on standard output, the others go to standard error. With -1 the
// text comes from errno; with -2 there is no error number to explain it, so the result itself is
// shown.
INSTANTIATE_TEST_SUITE_P(
  CodesPilote, ResultatEcriture,
  ::testing::Values(CCasResultat{1, 0, "The handle parameter of the board is wrong.\n", ""},
                    CCasResultat{2, 0, "Number of the analog output is wrong.\n", ""},
                    CCasResultat{3, 0, "The selected output voltage range is wrong.\n", ""},
                    CCasResultat{4, 0, "Wrong output value for the output channel.\n", ""},
                    CCasResultat{5, 0, "Time out.\n", ""},
                    // A result without a message of its own: what came back, not errno's "Success".
                    CCasResultat{6, 0, "", "ioctl: unknown driver result 6\n"},
                    CCasResultat{-2, 0, "", "ioctl: driver result -2, no error number\n"},
                    CCasResultat{-1, EIO, "", "ioctl: Input/output error\n"},
                    CCasResultat{-1, EBUSY, "", "ioctl: Device or resource busy\n"}));

// Channel j answers 1000 + j, so a code tells which channel it came from: leg 0, on channel 1,
// must get 1001. Sixteen channel lines are printed first, then six leg lines, all from a single
// request.
TEST_F(AccesCarte, LectureSignaleChaqueVoieEtTransmetLaVoieCapteurDeChaqueJambe)
{
  apci3120sim::ChoisirCodesEntree(CalculerCodesDepuisMille());
  double codes[6];
  CCaptureSorties capture;
  const int resultat = mArt.LireTensionsCodeurs(codes);
  capture.Arreter();

  EXPECT_EQ(resultat, 0);
  std::string attendu;
  for (int j = 0; j < 16; ++j) attendu += "Channel " + std::to_string(j) + " = " + std::to_string(1000 + j) + "\n";
  for (int k = 0; k < 6; ++k) {
    attendu += "Lecture " + std::to_string(k) + " = " + std::to_string(1000 + kVoiesLecture[k]) + "\n";
    EXPECT_EQ(codes[k], 1000 + kVoiesLecture[k]) << "leg " << k;
  }
  EXPECT_EQ(capture.LireSortie(), attendu);
  EXPECT_EQ(capture.LireErreurs(), "");

  ASSERT_EQ(apci3120sim::LireRequetes().size(), 1u);
  EXPECT_EQ(apci3120sim::LireRequetes()[0].mNumero, 0xC0044106UL);
  EXPECT_EQ(apci3120sim::LireRequetes()[0].mFd, mArt.mCartes.Descripteur(0));
  EXPECT_EQ(apci3120sim::LireRequetes()[0].mBloc, LireBlocEnvoye());
}

// The same word is printed unsigned but stored signed. 0xFFFFFFFF on channel 1 prints as
// 4294967295 and reaches leg 0 as -1; 0x80000000 on channel 4 reaches leg 1 as -2147483648.
TEST_F(AccesCarte, CodesLusSontDesMotsSignesDeTrenteDeuxBits)
{
  std::array<std::uint32_t, 16> entrees{};
  entrees[1] = 0xFFFFFFFFu;
  entrees[4] = 0x80000000u;
  apci3120sim::ChoisirCodesEntree(entrees);
  double codes[6];
  CCaptureSorties capture;
  mArt.LireTensionsCodeurs(codes);
  capture.Arreter();
  EXPECT_EQ(DecouperLignes(capture.LireSortie())[1], "Channel 1 = 4294967295");
  EXPECT_EQ(DecouperLignes(capture.LireSortie())[16], "Lecture 0 = 4294967295");
  EXPECT_EQ(codes[0], -1.0);
  EXPECT_EQ(codes[1], -2147483648.0);
}

class ResultatLecture : public AccesCarte, public ::testing::WithParamInterface<CCasResultat>
{
};

// A failed reading still writes all six codes, taken from the block as it was sent. Leg 0 thus
// gets 0, not the 1001 that a successful reading would give, so a caller must check the result
// before using the codes.
TEST_P(ResultatLecture, EstSignaleRenduEtRemplitQuandMemeLesJambesDepuisLeBloc)
{
  apci3120sim::ChoisirCodesEntree(CalculerCodesDepuisMille());
  apci3120sim::EnfilerReponses({CReponse{GetParam().mResultat, GetParam().mErreur, {}}});
  double codes[6];
  // No expected code is -99, so a leg left unwritten shows up.
  std::fill(codes, codes + 6, -99.0);
  CCaptureSorties capture;
  const int resultat = mArt.LireTensionsCodeurs(codes);
  capture.Arreter();
  EXPECT_EQ(resultat, GetParam().mResultat);
  EXPECT_EQ(capture.LireSortie(), GetParam().mSortie);
  EXPECT_EQ(capture.LireErreurs(), GetParam().mErreurs);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(codes[k], kCodesDuBlocIntact[k]) << "leg " << k;
}

// The numbers do not mean the same as for writing: 2 concerns the sequence table here and the
// output number there. Result 7 is returned with nothing printed, whereas 9 is reported as
// unknown.
INSTANTIATE_TEST_SUITE_P(
  CodesPilote, ResultatLecture,
  ::testing::Values(CCasResultat{1, 0, "The handle parameter of the board is wrong.\n", ""},
                    CCasResultat{2, 0, "The size of the sequence table is wrong.\n", ""},
                    CCasResultat{3, 0, "Wrong parameter found in table the channel array\n", ""},
                    CCasResultat{4, 0, "Wrong parameter found in table the gain array\n", ""},
                    CCasResultat{5, 0, "Wrong parameter found in table the polarity array\n", ""},
                    CCasResultat{6, 0, "he selected conversion time is wrong.\n", ""}, CCasResultat{7, 0, "", ""},
                    CCasResultat{8, 0, "Time out.\n", ""}, CCasResultat{9, 0, "", "ioctl: unknown driver result 9\n"},
                    CCasResultat{-1, EIO, "", "ioctl: Input/output error\n"},
                    CCasResultat{-2, 0, "", "ioctl: driver result -2, no error number\n"}));

// Without a card of minor 0 in slot 0 the card operations fail as a missing device would.
class AucuneCarteEnPlaceZero : public CTestCarteVirtuelle
{
};

TEST_F(AucuneCarteEnPlaceZero, LectureEtEcritureEchouentSansToucherLePilote)
{
  struct CCas
  {
    const char* mNom;
    std::function<void()> script;
  } cas[] = {
    {"never opened", [] {}},
    {"no card found", [] { apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev); }},
    {"no card of minor 0",
     [] {
       // One node gives a table with a single slot, number 0. Minor 1 has no place in it, so slot
       // 0 stays empty even though a card was listed.
       apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
       apci3120sim::AjouterNoeud(DecrireCarte("0", 1));
     }},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.mNom);
    // The cases share one test, so each starts by clearing the nodes and request count left by the
    // one before. The drive is created afterwards and destroyed before the next reset.
    apci3120sim::Reinitialiser();
    c.script();
    CGoughArt art;
    // The case is recognised by its name: renaming it here or in the table alone would make it
    // call Ouvrir, with no layout set.
    if (std::strcmp(c.mNom, "never opened") != 0) {
      CCaptureSorties silence;
      art.Ouvrir();
    }
    double codes[6];
    const double write[8] = {6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000};
    CCaptureSorties capture;
    const int read = art.LireTensionsCodeurs(codes);
    const int ecrit = art.EnvoyerTensionsCodeurs(write);
    capture.Arreter();
    EXPECT_EQ(read, -1);
    EXPECT_EQ(ecrit, -1);
    EXPECT_EQ(capture.LireSortie(), "");
    // One line for the reading and one for the writing.
    EXPECT_EQ(capture.LireErreurs(), "ioctl: No such device\nioctl: No such device\n");
    for (int k = 0; k < 6; ++k) EXPECT_EQ(codes[k], kCodesDuBlocIntact[k]) << "leg " << k;
    // The refusal comes before any request is sent, yet the reading has already prepared its block
    // and fills the codes from it.
    EXPECT_EQ(apci3120sim::CompterRequetes(), 0u);
  }
}

// Fermer does not release the descriptors: slot 0 keeps its number, it is still the one open
// descriptor, and a reading still succeeds. They are released by destruction or replaced by
// another Ouvrir, as the VieDesCartes tests show.
TEST_F(AccesCarte, FermerLaisseLesCartesUtilisables)
{
  const int descripteur = mArt.mCartes.Descripteur(0);
  mArt.Fermer();
  EXPECT_EQ(mArt.mCartes.Descripteur(0), descripteur);
  EXPECT_EQ(apci3120sim::LireDescripteursOuverts(), std::vector<int>{descripteur});
  double codes[6];
  CCaptureSorties silence;
  EXPECT_EQ(mArt.LireTensionsCodeurs(codes), 0);
}

class VieDesCartes : public CTestCarteVirtuelle
{
};

// Each pass opens two cards twice. Two descriptors must be alive afterwards, not four, because the
// second Ouvrir closes what the first one opened. In all, 3 passes of 2 calls on 2 cards make 12
// opens, and none is left once the drives are destroyed.
TEST_F(VieDesCartes, OuvrirDeNouveauEtDestructionLiberentLesDescripteurs)
{
  apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
  apci3120sim::AjouterNoeud(DecrireCarte("0", 0));
  apci3120sim::AjouterNoeud(DecrireCarte("1", 1));
  std::vector<std::size_t> ouvertVivant;
  std::vector<bool> nouveauDescripteurEnPlace;
  CCaptureSorties silence;
  for (int passe = 0; passe < 3; ++passe) {
    CGoughArt art;
    art.Ouvrir();
    art.Ouvrir();
    ouvertVivant.push_back(apci3120sim::LireDescripteursOuverts().size());
    // Entry "1" sorts last, so the latest recorded open is the one that must now be in slot 1.
    nouveauDescripteurEnPlace.push_back(art.mCartes.Descripteur(1) == apci3120sim::LireOuvertures().back().mFd);
  }
  silence.Arreter();
  EXPECT_EQ(ouvertVivant, std::vector<std::size_t>(3, 2));
  EXPECT_EQ(nouveauDescripteurEnPlace, std::vector<bool>(3, true));
  EXPECT_TRUE(apci3120sim::LireDescripteursOuverts().empty());
  EXPECT_EQ(apci3120sim::LireOuvertures().size(), 12u);
}

// An Ouvrir that finds nothing, through an error or an empty directory, must not replace a working
// table: the drive keeps the same descriptor open and can still read.
TEST_F(VieDesCartes, OuvrirQuiNeTrouveRienGardeSesCartes)
{
  struct CCas
  {
    const char* mNom;
    std::function<void()> mViderLeDossier;
  } cas[] = {
    {"listing fails", [] { apci3120sim::ChoisirErreurListe(EACCES); }},
    {"no entry any more",
     [] {
       // Removes the node while the drive holds its descriptor. The checks below rely on the reset
       // leaving that descriptor open and listed.
       apci3120sim::Reinitialiser();
       apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
     }},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.mNom);
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    CGoughArt art;
    CCaptureSorties capture;
    art.Ouvrir();
    const int carte = art.mCartes.Descripteur(0);
    c.mViderLeDossier();
    art.Ouvrir();
    double codes[6];
    const int read = art.LireTensionsCodeurs(codes);
    capture.Arreter();
    // Searched for rather than compared whole, since the capture also holds the lines of the
    // first, successful Ouvrir.
    EXPECT_NE(capture.LireSortie().find("total: 0 cards\n"), std::string::npos);
    EXPECT_EQ(read, 0) << "the card found first still answers";
    EXPECT_EQ(art.mCartes.Descripteur(0), carte);
    EXPECT_EQ(apci3120sim::LireDescripteursOuverts(), std::vector<int>{carte});
  }
}

// A card descriptor closed underneath the drive, its number then reused by a file of the program's:
// neither a later Ouvrir nor the destruction may close that file.
TEST_F(VieDesCartes, SeulCeQuiEstEncoreLaCarteEstFerme)
{
  struct CCas
  {
    const char* mNom;
    // Takes the pointer by reference so that a case can destroy the drive and not just call it.
    std::function<void(std::unique_ptr<CGoughArt>&)> mLiberer;
  } cas[] = {
    {"Ouvrir again", [](std::unique_ptr<CGoughArt>& art) { art->Ouvrir(); }},
    {"destruction", [](std::unique_ptr<CGoughArt>& art) { art.reset(); }},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.mNom);
    apci3120sim::Reinitialiser();
    PreparerUneCarte();
    auto art = std::make_unique<CGoughArt>();
    CCaptureSorties silence;
    art->Ouvrir();
    const int carte = art->mCartes.Descripteur(0);
    // Closed behind the drive's back, which still holds the number. Nothing may open a descriptor
    // between here and tmpfile, or the file would get another number.
    ASSERT_EQ(close(carte), 0);
    std::FILE* fichier = std::tmpfile();
    ASSERT_NE(fichier, nullptr);
    ASSERT_EQ(fileno(fichier), carte) << "the lowest free number is reused";
    c.mLiberer(art);
    silence.Arreter();
    // An open number is not enough, as it could belong to something else by now. Writing through
    // the stream and reading the text back through the descriptor shows that it is still the same
    // file.
    EXPECT_NE(fcntl(carte, F_GETFD), -1) << "the program's file is still open";
    ASSERT_GE(std::fputs("still mine", fichier), 0);
    EXPECT_EQ(std::fflush(fichier), 0);
    EXPECT_EQ(LireDescripteur(carte), "still mine");
    std::fclose(fichier);
  }
}

} // namespace
