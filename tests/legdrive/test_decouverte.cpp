// Finding and opening the card nodes.
#include <legdrive/CGoughArt.h>
#include <legdrive/apci3120_cards.h>

#include "support/Constantes.h"
#include "support/CCaptureSorties.h"
#include "support/ProcessusEnfant.h"
#include "support/CartesVirtuelles.h"
#include "support/CTestCarteVirtuelle.h"
#include "support/Textes.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <cstring>
#include <functional>
#include <ostream>

namespace
{

using apci3120sim::CDisposition;
using apci3120sim::CNoeud;
using apci3120sim::CTypeNoeud;

// Checks how the card nodes are found, opened and placed in the drive's table, against a simulated
// driver. A test picks a directory layout and adds nodes, then either opens a CGoughArt or calls
// apci3120_find_cards directly and hands the table to a CTableCartes. The results are compared
// with the captured output and with the descriptors, opens and requests that the simulator
// recorded. Two orders matter throughout: nodes are visited by sorted name, but stored at the
// index of their minor number. Failures that end the process run in a child process.
class Decouverte : public CTestCarteVirtuelle
{
};

struct CCasDisposition
{
  CDisposition mDisposition;
  // Used twice: as the start of the line printed for the node, and as the key to look up the
  // descriptor the simulator has open for it.
  const char* mChemin; // of entry "0"
};

// Names the case after its layout: printed as raw bytes, the case's name would hold a pointer.
void PrintTo(const CCasDisposition& c, std::ostream* os)
{
  // There is no default branch, so a layout added to the enumeration needs its own case here or
  // its tests are printed without a name.
  switch (c.mDisposition) {
  case CDisposition::Aucune:
    *os << "Aucune";
    break;
  case CDisposition::Proc:
    *os << "Proc";
    break;
  case CDisposition::Dev:
    *os << "Dev";
    break;
  case CDisposition::LesDeux:
    *os << "LesDeux";
    break;
  }
}

class DispositionDecouverte : public CTestCarteVirtuelle, public ::testing::WithParamInterface<CCasDisposition>
{
};

// With both directories present the expected path is the /proc one, and a single recorded open
// shows that the same card is not opened a second time through /dev.
TEST_P(DispositionDecouverte, OuvreLeNoeudSousSaFormeDeChemin)
{
  apci3120sim::ChoisirDisposition(GetParam().mDisposition);
  apci3120sim::AjouterNoeud(DecrireCarte("0", 0));

  CGoughArt art;
  CCaptureSorties capture;
  const int resultat = art.Ouvrir();
  capture.Arreter();

  EXPECT_EQ(resultat, 0);
  EXPECT_EQ(capture.LireSortie(), std::string(GetParam().mChemin) + ", major:240 minor:0 \ntotal: 1 cards\n");
  EXPECT_EQ(capture.LireErreurs(), "");
  // Fatal on purpose: the next line indexes the first open, which must exist.
  ASSERT_EQ(apci3120sim::LireOuvertures().size(), 1u);
  EXPECT_EQ(apci3120sim::LireOuvertures()[0].mDrapeaux, O_RDWR | O_CLOEXEC);
  EXPECT_EQ(art.mCartes.Taille(), 1);
  // The descriptor is looked up by path in the simulator, so the table is checked against an
  // independent source and not against itself.
  EXPECT_EQ(art.mCartes.Descripteur(0), TrouverDescripteurOuvert(GetParam().mChemin));
  EXPECT_NE(fcntl(art.mCartes.Descripteur(0), F_GETFD) & FD_CLOEXEC, 0) << "a program started would inherit the card";
  for (int jambe = 0; jambe < 6; ++jambe) {
    EXPECT_EQ(art.mVoiesLecture[jambe], kVoiesLecture[jambe]);
    EXPECT_EQ(art.mVoiesEcriture[jambe], kVoiesEcriture[jambe]);
  }
}

// The third case holds the precedence rule: when both layouts exist, /proc/sys/apci3120 wins over
// /dev/apci3120.
INSTANTIATE_TEST_SUITE_P(Dispositions, DispositionDecouverte,
                         ::testing::Values(CCasDisposition{CDisposition::Proc, "/proc/sys/apci3120/0/ctrl"},
                                           CCasDisposition{CDisposition::Dev, "/dev/apci3120/0"},
                                           CCasDisposition{CDisposition::LesDeux, "/proc/sys/apci3120/0/ctrl"}));

// Printing follows the sorted names while storage follows the minors. Node "b" is added first,
// printed last and kept in slot 3; ".hidden" is printed first and kept in slot 1.
TEST_F(Decouverte, OuvreLesEntreesDansLOrdreAlphasortDansLaPlaceDeLeurMineur)
{
  apci3120sim::ChoisirDisposition(CDisposition::Dev);
  // Listed in this order; alphasort puts them in the order of their names (a leading dot stays in).
  const char* noms[] = {"b", "a", "10", "2", ".hidden"};
  // Paired by index with the names above. The values are a permutation of 0 to 4, so each of the
  // five nodes has its own slot in a table of five.
  const unsigned mineurs[] = {3, 4, 0, 2, 1};
  for (int i = 0; i < 5; ++i) apci3120sim::AjouterNoeud(DecrireCarte(noms[i], mineurs[i]));

  int* table = nullptr;
  const auto recherche = AppelerEnCapturant([&] { return apci3120_find_cards(&table); });
  CTableCartes cartes;
  cartes.Adopter(table, recherche.resultat);

  EXPECT_EQ(recherche.resultat, 5);
  // Names compare as text, not as numbers, which is why "10" comes before "2".
  EXPECT_EQ(recherche.sortie, "/dev/apci3120/.hidden, major:240 minor:1 \n"
                              "/dev/apci3120/10, major:240 minor:0 \n"
                              "/dev/apci3120/2, major:240 minor:2 \n"
                              "/dev/apci3120/a, major:240 minor:4 \n"
                              "/dev/apci3120/b, major:240 minor:3 \n");
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(cartes.Descripteur(static_cast<int>(mineurs[i])),
              TrouverDescripteurOuvert(std::string("/dev/apci3120/") + noms[i]))
      << noms[i];
  }
}

// Card "a" comes first by name but has minor 1, so slot 0 belongs to "b". Code that took the first
// node found as the main card would fail here.
TEST_F(Decouverte, DeuxCartesListeesContreLeursMineursArriventDansLeursPlacesEtSeulLeMineurZeroEstAdresse)
{
  apci3120sim::ChoisirDisposition(CDisposition::Proc);
  apci3120sim::AjouterNoeud(DecrireCarte("a", 1));
  apci3120sim::AjouterNoeud(DecrireCarte("b", 0));

  CGoughArt art;
  CCaptureSorties capture;
  art.Ouvrir();
  double codes[6];
  const double write[8] = {6000, 6000, 6000, 6000, 6000, 6000, 6000, 6000};
  art.LireTensionsCodeurs(codes);
  art.EnvoyerTensionsCodeurs(write);
  capture.Arreter();

  EXPECT_EQ(DecouperLignes(capture.LireSortie())[0], "/proc/sys/apci3120/a/ctrl, major:240 minor:1 ");
  EXPECT_EQ(DecouperLignes(capture.LireSortie())[1], "/proc/sys/apci3120/b/ctrl, major:240 minor:0 ");
  EXPECT_EQ(DecouperLignes(capture.LireSortie())[2], "total: 2 cards");
  const int mineurZero = TrouverDescripteurOuvert("/proc/sys/apci3120/b/ctrl");
  EXPECT_EQ(art.mCartes.Descripteur(0), mineurZero);
  EXPECT_EQ(art.mCartes.Descripteur(1), TrouverDescripteurOuvert("/proc/sys/apci3120/a/ctrl"));
  // One request for the reading and one for the writing; opening the cards adds none. Both must
  // carry the descriptor of minor 0.
  ASSERT_EQ(apci3120sim::LireRequetes().size(), 2u);
  for (const apci3120sim::CRequete& requete : apci3120sim::LireRequetes()) EXPECT_EQ(requete.mFd, mineurZero);
}

// The table has as many slots as nodes found, here three, numbered 0 to 2. Minor 7 fits none of
// them, and the second node with minor 0 takes over slot 0 from the first.
TEST_F(Decouverte, NoeudDontLeMineurNAPasDePlaceEstEcarteEtUnNoeudUlterieurDuMemeMineurRemplaceLePrecedent)
{
  apci3120sim::ChoisirDisposition(CDisposition::Dev);
  apci3120sim::AjouterNoeud(DecrireCarte("0", 0));
  apci3120sim::AjouterNoeud(DecrireCarte("1", 7)); // two nodes: slots 0 and 1 only
  apci3120sim::AjouterNoeud(DecrireCarte("2", 0)); // minor 0 again

  int* table = nullptr;
  const auto recherche = AppelerEnCapturant([&] { return apci3120_find_cards(&table); });
  CTableCartes cartes;
  cartes.Adopter(table, recherche.resultat);

  // The count is that of the nodes found, including the ignored and the replaced one. It gives the
  // size of the table, not the number of usable cards, so slots may hold -1.
  EXPECT_EQ(recherche.resultat, 3);
  EXPECT_EQ(recherche.sortie, "/dev/apci3120/0, major:240 minor:0 \n"
                              "/dev/apci3120/1, major:240 minor:7 \n"
                              "/dev/apci3120/2, major:240 minor:0 \n");
  EXPECT_EQ(recherche.erreurs, "/dev/apci3120/1: minor 7 does not fit a table of 3 cards, node ignored\n");
  EXPECT_EQ(cartes.Descripteur(0), TrouverDescripteurOuvert("/dev/apci3120/2"));
  EXPECT_EQ(cartes.Descripteur(1), -1);
  EXPECT_EQ(cartes.Descripteur(2), -1);
  // Comparing the whole list of open descriptors catches a leak: node 1 has to be closed when it
  // is ignored, and node 0 when node 2 takes its slot.
  EXPECT_EQ(apci3120sim::LireDescripteursOuverts(), std::vector<int>{TrouverDescripteurOuvert("/dev/apci3120/2")})
    << "the replaced and the ignored nodes are closed";
}

TEST_F(Decouverte, EchecDeListeEtDossierVideNeTrouventRienEtLaissentLePointeur)
{
  // Only its address matters: a pointer that still holds it after the call was not written to.
  int sentinelle = 0;
  struct CCas
  {
    const char* mNom;
    int mErreurListe;
    const char* mErreurs;
  } cas[] = {
    {"listing fails", EACCES, "scandir: Permission denied\n"},
    {"no entry", 0, ""},
  };
  for (const CCas& c : cas) {
    SCOPED_TRACE(c.mNom);
    // Both cases run inside one test body, where the fixture's set-up happens once, so the
    // simulator is reset by hand for each.
    apci3120sim::Reinitialiser();
    apci3120sim::ChoisirDisposition(CDisposition::Dev);
    apci3120sim::ChoisirErreurListe(c.mErreurListe);
    int* table = &sentinelle;
    CCaptureSorties capture;
    const int nombre = apci3120_find_cards(&table);
    capture.Arreter();
    EXPECT_EQ(nombre, 0);
    // With a count of 0 the caller's pointer keeps its former value, so callers must go by the
    // count and not by the pointer.
    EXPECT_EQ(table, &sentinelle);
    EXPECT_EQ(capture.LireSortie(), "");
    EXPECT_EQ(capture.LireErreurs(), c.mErreurs);
  }
}

// Finding no card is not an error for Ouvrir: it returns 0 and still fills the channel maps. A
// caller that needs a card has to look at the size of the table.
TEST_F(Decouverte, SansCarteRendQuandMemeZeroEtFixeLesCorrespondances)
{
  apci3120sim::ChoisirDisposition(CDisposition::Dev);
  CGoughArt art;
  CCaptureSorties capture;
  EXPECT_EQ(art.Ouvrir(), 0);
  capture.Arreter();
  EXPECT_EQ(capture.LireSortie(), "total: 0 cards\n");
  EXPECT_EQ(art.mCartes.Taille(), 0);
  EXPECT_EQ(art.mVoiesLecture[3], 12);
  EXPECT_EQ(art.mVoiesEcriture[1], 5);
}

// The filter compares whole names, not the leading dot: "..." and ".hidden" are kept, and only the
// two directory links are dropped.
TEST_F(Decouverte, FiltreGardeToutSaufPointEtPointPoint)
{
  struct CCas
  {
    const char* mNom;
    int mGardees;
  } cas[] = {{".", 0}, {"..", 0}, {"...", 1}, {".hidden", 1}, {"0", 1}, {"ctrl", 1}};
  for (const CCas& c : cas) {
    dirent entree{};
    // Copying at most one byte less than the array leaves the last byte at the zero set by the
    // initialisation, so the name is terminated whatever its length.
    std::strncpy(entree.d_name, c.mNom, sizeof entree.d_name - 1);
    EXPECT_EQ(get_real_dir_entry(&entree), c.mGardees) << c.mNom;
  }
}

struct CCasFin
{
  const char* mNom;
  // Prepares the simulator for the case. It is a function so that the set-up runs when the test
  // does, not when the list of cases is built.
  std::function<void()> script;
  const char* mSortie;
  const char* mErreurs;
};

void PrintTo(const CCasFin& c, std::ostream* os)
{
  *os << c.mNom;
}

class FinDecouverte : public CTestCarteVirtuelle, public ::testing::WithParamInterface<CCasFin>
{
};

TEST_P(FinDecouverte, TermineLeProcessusAvecLeStatutUn)
{
  // Runs in the test process before the child is started; the child then finds the nodes described
  // here.
  GetParam().script();
  const CResultatEnfant enfant = ExecuterDansEnfant([] {
    CGoughArt art;
    art.Ouvrir();
  });
  EXPECT_EQ(enfant.mStatut, 1);
  EXPECT_EQ(enfant.mSortie, GetParam().mSortie);
  EXPECT_EQ(enfant.mErreurs, GetParam().mErreurs);
}

// Starts from a working card and overrides only what the case needs. An error of 0 lets that call
// succeed, so a node can open normally and fail at fstat.
CNoeud DecrireNoeudDefaillant(const char* nom, unsigned mineur, CTypeNoeud type, int erreurOuverture, int erreurFstat)
{
  CNoeud noeud = DecrireCarte(nom, mineur);
  noeud.mType = type;
  noeud.mErreurOuverture = erreurOuverture;
  noeud.mErreurFstat = erreurFstat;
  return noeud;
}

// The last argument builds the test names from mNom, so each name must be unique and made of
// letters, digits or underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
  Echecs, FinDecouverte,
  ::testing::Values(
    CCasFin{"SansDossierDeCartes", [] {}, "",
            "apci3120: no card directory: looked for /proc/sys/apci3120 and /dev/apci3120 (is the card's driver "
            "loaded?)\nfstat: No such file or directory\n"},
    CCasFin{"NoeudImpossibleAOuvrir",
            [] {
              apci3120sim::ChoisirDisposition(CDisposition::Dev);
              apci3120sim::AjouterNoeud(DecrireNoeudDefaillant("0", 0, CTypeNoeud::PeripheriqueCaractere, EACCES, 0));
            },
            "", "open: Permission denied\n"},
    CCasFin{"EtatDuNoeudIllisible",
            [] {
              apci3120sim::ChoisirDisposition(CDisposition::Proc);
              apci3120sim::AjouterNoeud(DecrireNoeudDefaillant("0", 0, CTypeNoeud::PeripheriqueCaractere, 0, EIO));
            },
            "", "fstat: Input/output error\n"},
    CCasFin{"FichierOrdinaireCompteDansLOrdreTrie",
            [] {
              apci3120sim::ChoisirDisposition(CDisposition::Dev);
              // Added first but sorted second, so "a" is opened and printed before this node ends
              // the process. The message calls it file 1, counting from 0 in sorted order, and
              // goes to standard output.
              apci3120sim::AjouterNoeud(DecrireNoeudDefaillant("b", 1, CTypeNoeud::FichierOrdinaire, 0, 0));
              apci3120sim::AjouterNoeud(DecrireCarte("a", 0));
            },
            "/dev/apci3120/a, major:240 minor:0 \nfile 1 is not a character device\n", ""},
    // The node path is cut to 99 characters: the cut path names no node.
    CCasFin{"CheminPlusLongQueSonTampon",
            [] {
              apci3120sim::ChoisirDisposition(CDisposition::Dev);
              // The prefix "/dev/apci3120/" takes 14 characters, so the full path has 104 and
              // loses its last 5.
              apci3120sim::AjouterNoeud(DecrireCarte(std::string(90, 'n'), 0));
            },
            "", "open: No such file or directory\n"}),
  [](const ::testing::TestParamInfo<CCasFin>& info) { return std::string(info.param.mNom); });

} // namespace
