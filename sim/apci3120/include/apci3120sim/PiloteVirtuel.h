#pragma once
// A virtual APCI-3120 driver for machines without the card. It answers, at the C library's door, the
// calls that reach the card: stat of "/proc/sys/apci3120" and "/dev/apci3120", scandir of them, open of
// their nodes, and fstat, ioctl and close of the descriptors it handed out. Every other call goes on to
// the C library unchanged. Node descriptors are real descriptors (of /dev/null), so they never collide
// with the program's own. Its state is never destroyed, so that objects destroyed after main (a global
// CGoughArt closing its cards) still find it.
//
// Two ways to use it:
//  - Linked into a program (CMake target apci3120sim): the program scripts it with the functions below.
//    It starts with no card directory.
//  - Preloaded under any unmodified program: LD_PRELOAD=/path/to/libapci3120sim.so program. The script
//    then comes from the environment:
//      APCI3120_SIM_LAYOUT  which card directories exist: "dev" (default), "proc", "both" or "none"
//      APCI3120_SIM_CARDS   number of cards (default 1): nodes named 0, 1, ... with major number 240
//                           and minor numbers 0, 1, ...
//      APCI3120_SIM_INPUTS  the input codes, comma-separated, channel 0 first (up to sixteen); channels
//                           not given read 3340 (position 0 of a leg with the default parameters)
//      APCI3120_SIM_LEGS    "on": six simulated legs behind the card (CReglagesJambes below); "off"
//                           (default): the inputs are the scripted codes alone
//    With the legs on, their settings (defaults in CReglagesJambes):
//      APCI3120_SIM_LEG_CLOCK      "real" or "virtual"
//      APCI3120_SIM_LEG_STEP       seconds per card read on the virtual clock
//      APCI3120_SIM_LEG_READ_TIME  seconds a card read takes on the real clock
//      APCI3120_SIM_LEG_SPEED      highest speed, m/s
//      APCI3120_SIM_LEG_LAG        time constant, seconds
//      APCI3120_SIM_LEG_ENDS       "lower,upper", metres
//      APCI3120_SIM_LEG_START      metres: one for every leg, or six comma-separated, leg 0 first
//      APCI3120_SIM_LEG_NOISE      standard deviation of the sensor noise, codes
//      APCI3120_SIM_LEG_SEED       whole number
//      APCI3120_SIM_LEG_INPUTS, APCI3120_SIM_LEG_OUTPUTS  six channels, comma-separated, leg 0 first
//    TALVEX_LAB=NAME turns the legs on (unless APCI3120_SIM_LEGS=off) and publishes their strokes,
//    with their time, in the lab's shared segment for the virtual camera (sim/lab's
//    CSegmentPlante.h). A segment that cannot be used is reported in one line and the card is not
//    there: no card directory, as on a machine without the card.
//    APCI3120_SIM_RECORD=FILE records every card event as it happens, one line each: "stat PATH",
//    "list DIR", "open PATH", "read -> RESULT", "write C0 ... C7 -> RESULT" (the eight codes as
//    sent). The file is created empty when the program starts, so an empty file shows a program
//    that reached no card.
//    A value it cannot use is reported on standard error and its default taken.
//    (A program built with a sanitizer's runtime cannot take a preloaded library; link it instead.)
//
// What the driver does with a request: on the read request with result 0 it replaces words 0 to 15 of
// the block by the sixteen input codes (with the legs on, the legs' sensors on their channels);
// otherwise it leaves the block alone. With the legs on, a write with result 0 sets the demanded
// positions of the legs wired to the outputs it writes. It answers each request with the next
// scripted reply, then with the default reply (result 0). Other request numbers fail with
// ENOTTY, as do requests on a node that is not a character device.

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace apci3120sim
{

enum class CDisposition
{
  Aucune,
  Proc,
  Dev,
  LesDeux
};
enum class CTypeNoeud
{
  PeripheriqueCaractere,
  FichierOrdinaire
};

// A node of the card directory. Under the proc layout entry "0" stands for /proc/sys/apci3120/0/ctrl,
// under the dev layout for /dev/apci3120/0.
struct CNoeud
{
  std::string mNom;
  CTypeNoeud mType = CTypeNoeud::PeripheriqueCaractere;
  unsigned mMajeur = 240;
  unsigned mMineur = 0;
  int mErreurOuverture = 0; // errno of a failing open, 0: it opens
  int mErreurFstat = 0;     // errno of a failing fstat, 0: it answers
};

// The answer to one request: mResultat -1 fails with errno `mErreur`.
struct CReponse
{
  int mResultat = 0;
  int mErreur = 0;
  std::optional<std::array<std::uint32_t, 16>> mCodes; // read codes for this request instead of the inputs
};

// A request as the driver received it: the block copied before the driver touched it.
struct CRequete
{
  unsigned long mNumero = 0;
  int mFd = -1;
  std::vector<std::uint32_t> mBloc;
  std::chrono::steady_clock::time_point mInstant;
};

// An open of a card path: the descriptor handed out, or -1 and the errno given.
struct COuverture
{
  std::string mChemin;
  int mDrapeaux = 0;
  int mFd = -1;
  int mErreur = 0;
};

enum class CHorlogeJambes
{
  Reelle,
  Virtuelle
};

// Six prismatic legs wired to the card. Leg k is driven by output mVoiesSortie[k]: a code written
// there demands position (code - mCodeMin) / mGainSortie, the inverse of the drive's output law. The leg
// moves toward its demand with a first-order lag, never faster than mVitesseMax, and stops at its ends.
// Its sensor, on input mVoiesEntree[k], reads mOffsetCapteur + mGainCapteur x position (plus noise),
// rounded to a whole code. Defaults: the drive's channel maps and parameters.
struct CReglagesJambes
{
  std::array<int, 6> mVoiesEntree{1, 4, 5, 12, 14, 9};
  std::array<int, 6> mVoiesSortie{0, 5, 4, 3, 2, 1};
  int mCodeMin = 4510;
  double mGainSortie = 7490 / (0.485 - 0.345); // output codes per metre
  int mOffsetCapteur = 3340;
  double mGainCapteur = 427786.0; // sensor codes per metre
  // The stroke that the output codes 4510 to 12000 span with the default gain.
  double mButeeBasse = 0.0; // metres
  double mButeeHaute = 0.14;
  double mDepart = 0.07;                                // every leg's position and demand at the start, metres
  std::optional<std::array<double, 6>> mDepartParJambe; // each leg's instead, leg 0 first
  double mVitesseMax = 0.1;                             // metres per second
  double mRetard = 0.01;                                // time constant, seconds
  double mBruit = 0;                                    // standard deviation of the sensor noise, codes
  unsigned mGraine = 1;
  CHorlogeJambes mHorloge = CHorlogeJambes::Reelle;
  double mPas = 0.001;           // virtual clock: seconds that pass per card read
  double mDureeLecture = 160e-6; // real clock: how long a read of sixteen inputs takes, seconds
  std::string mLab;              // the lab whose segment the strokes are published in ("": none)
};

// What the legs are doing: their time (seconds since PlacerJambes), positions and demands (metres).
struct CEtatJambes
{
  double mInstant = 0;
  std::array<double, 6> mPositions{};
  std::array<double, 6> mConsignes{};
};

// Puts legs behind the card, from these settings, starting now; Reinitialiser takes them away.
// labsim::CErreurSegment when the lab's segment cannot be used.
void PlacerJambes(const CReglagesJambes& reglages);
// The legs' state as of the last request (zeros without legs).
CEtatJambes LireEtatJambes();

// Back to no card directory, no node, no reply, no legs, inputs at 0 and empty records kept at their
// default length. Descriptors already handed out keep working.
void Reinitialiser();
void ChoisirDisposition(CDisposition disposition);
void AjouterNoeud(const CNoeud& noeud);
// The listing of the card directory fails with this errno (0: it succeeds).
void ChoisirErreurListe(int erreur);
void ChoisirCodesEntree(const std::array<std::uint32_t, 16>& codes);
// Replies to the next requests, one each in turn.
void EnfilerReponses(const std::vector<CReponse>& reponses);
// The queued replies that no request has taken yet: a test that scripted a reply expects a request
// to take it, and fails when one is left (the test fixtures check it at the end of each test).
std::size_t CompterReponsesEnAttente();
// The reply once the queued ones are used up.
void ChoisirReponseParDefaut(const CReponse& reponse);

// The records of requests and of opens keep the most recent `nombre` entries each (1024 unless told;
// SIZE_MAX keeps them all), so that a program polling the card for hours stays in bounded memory.
void GarderEnregistrements(std::size_t nombre);

// The requests still kept, oldest first.
std::vector<CRequete> LireRequetes();
// Every request received since the last Reinitialiser, kept or not.
std::size_t CompterRequetes();
// Waits until at least `nombre` requests have been received; false when the timeout passed first.
bool AttendreRequetes(std::size_t nombre, std::chrono::milliseconds delai);
// The opens still kept, oldest first.
std::vector<COuverture> LireOuvertures();
// The node descriptors handed out and not closed yet.
std::vector<int> LireDescripteursOuverts();

} // namespace apci3120sim
