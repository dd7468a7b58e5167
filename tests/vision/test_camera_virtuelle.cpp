// The virtual IEEE-1394 camera's ring of DMA buffers, timing and strictness, on its virtual clock.
#include <cmath>
#include <functional>
#include <utility>

#include <sys/stat.h>
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "TrameDc1394.h"
#include "dc1394sim/Simulateur.h"
#include "support/CDossierTemporaire.h"
#include "support/Constantes.h"

namespace
{
using namespace dc1394sim;

// Drives CCameraVirtuelle by direct calls on a clock that moves when a test advances it or the
// camera waits on it, so arrivals and losses do not depend on the machine's speed. The usual path
// is DemarrerCapture, FixerTransmission, then Extraire and Rendre for each frame, and
// ArreterCapture; the misuse cases break this order on purpose. The camera writes to a shared
// CJournal, whose report and misuse count the tests read back. Other tests check the journal, the
// footage reader and the frame encoding by themselves. The settings built here are the common
// start: 640x480 grey at 30 frames per second from the footage.
CReglagesCamera ReglagesDuBanc()
{
  CReglagesCamera reglages;
  reglages.mode = DC1394_VIDEO_MODE_640x480_MONO8;
  reglages.cadence = DC1394_FRAMERATE_30;
  reglages.motifImages = kMotifFilm;
  return reglages;
}

struct CBanc
{
  // Capture of `tampons` buffers, then transmission: the first frame arrives one period later.
  void Demarrer(uint32_t tampons = 4)
  {
    // ASSERT needs a function that returns void, and it leaves this function, not the calling
    // test.
    ASSERT_EQ(camera.DemarrerCapture(tampons, &poignee), DC1394_SUCCESS);
    ASSERT_EQ(camera.FixerTransmission(DC1394_ON), DC1394_SUCCESS);
  }
  // Waits for a frame and returns it. As it returns a value it can use EXPECT only, so a failed
  // dequeue can give null and callers that read the frame check for that first.
  dc1394video_frame_t* Extraire()
  {
    dc1394video_frame_t* trame = nullptr;
    EXPECT_EQ(camera.Extraire(&poignee, DC1394_CAPTURE_POLICY_WAIT, &trame), DC1394_SUCCESS);
    return trame;
  }

  CReglagesCamera reglages = ReglagesDuBanc();
  CHorlogeVirtuelle horloge;
  CJournal journal;
  dc1394camera_t poignee{};
  // Declared last because its initialiser uses the settings, clock and journal above, and members
  // are built in the order of their declaration.
  CCameraVirtuelle camera{reglages, 0, horloge, journal};
};

TEST(CameraVirtuelle, UnDefilementEnAttenteRecoitChaqueImageUnePeriodeApresLaPrecedente)
{
  CBanc b;
  b.Demarrer();
  // Read once the transmission is on, as the arrival times count from that moment.
  const double debut = b.horloge.LireHeure();
  for (int i = 1; i <= 5; ++i) {
    dc1394video_frame_t* trame = b.Extraire();
    ASSERT_NE(trame, nullptr);
    // Frame i is due i periods after the start: 33.3 ms for the first, 166.7 ms for the fifth.
    // Measuring from the start rather than from the previous frame would also show a drift that
    // adds up.
    EXPECT_NEAR(b.horloge.LireHeure() - debut, i / 30.0, 1e-9);
    EXPECT_EQ(trame->frames_behind, 0u);
    EXPECT_EQ(trame->size[0], 640u);
    EXPECT_EQ(trame->size[1], 480u);
    EXPECT_EQ(trame->color_coding, DC1394_COLOR_CODING_MONO8);
    EXPECT_EQ(trame->camera, &b.poignee);
    // Each buffer goes back before the next dequeue, so the ring never fills and no frame waits
    // behind the current one.
    EXPECT_EQ(b.camera.Rendre(&b.poignee, trame), DC1394_SUCCESS);
  }
  EXPECT_EQ(b.journal.CompterAbus(), 0u);
}

TEST(CameraVirtuelle, UnProgrammeEnRetardRemplitLAnneauEtLesImagesSuivantesSontPerdues)
{
  CBanc b;
  b.Demarrer(4);
  // The extra half period puts the clock midway between the tenth and eleventh arrivals, where
  // rounding cannot change the count.
  b.horloge.Avancer(10.5 / 30); // ten frames arrive while nobody dequeues
  for (uint32_t i = 0; i < 4; ++i) {
    dc1394video_frame_t* trame = b.Extraire();
    ASSERT_NE(trame, nullptr);
    // With four buffers full, the dequeues report 3, 2, 1 and then 0 frames behind.
    EXPECT_EQ(trame->frames_behind, 3 - i); // the full buffers still waiting behind it
    EXPECT_EQ(b.camera.Rendre(&b.poignee, trame), DC1394_SUCCESS);
  }
  const std::string rapport = b.journal.RedigerRapport();
  EXPECT_NE(rapport.find("frames arrived: 10\n"), std::string::npos) << rapport;
  // Frames 1 to 4 take the four buffers, and 5 to 10 find none free, which makes 6 dropped. A full
  // ring loses the new frames and keeps the old ones.
  EXPECT_NE(rapport.find("frames dropped: 6\n"), std::string::npos) << rapport;
  // The four kept are the first four, as the DMA filled them; the next one is frame 11.
  EXPECT_NE(rapport.find("frame: 3 "), std::string::npos) << rapport;
  // The ring is now empty with free buffers, so this dequeue waits for the next arrival, half a
  // period away. The report numbers frames from 0, so the eleventh appears as 10.
  dc1394video_frame_t* suivante = b.Extraire();
  ASSERT_NE(suivante, nullptr);
  EXPECT_NE(b.journal.RedigerRapport().find("frame: 10 "), std::string::npos) << b.journal.RedigerRapport();
  EXPECT_EQ(b.camera.Rendre(&b.poignee, suivante), DC1394_SUCCESS);
  EXPECT_EQ(b.journal.CompterAbus(), 0u);
}

TEST(CameraVirtuelle, UneAutrePoigneeNArretePasLaCaptureEtNePeutEnPreparerUneSeconde)
{
  CBanc b;
  b.Demarrer();
  dc1394camera_t autre{};
  // A stop from a handle without a capture returns an error code but is not counted as a misuse,
  // as the last check of this test shows.
  EXPECT_EQ(b.camera.ArreterCapture(&autre), DC1394_CAPTURE_IS_NOT_SET);
  EXPECT_TRUE(b.camera.EstEnCapture());
  // A second handle is refused without a misuse being noted, whereas the same handle setting up
  // its capture twice is one of the misuse cases further down.
  EXPECT_NE(b.camera.DemarrerCapture(4, &autre), DC1394_SUCCESS); // the channel is taken
  dc1394video_frame_t* trame = b.Extraire();
  ASSERT_NE(trame, nullptr);
  EXPECT_EQ(b.camera.Rendre(&b.poignee, trame), DC1394_SUCCESS);
  // The handle that set up the capture can still stop it, so the refused calls left its state
  // alone.
  EXPECT_EQ(b.camera.ArreterCapture(&b.poignee), DC1394_SUCCESS);
  EXPECT_EQ(b.journal.CompterAbus(), 0u);
}

// The IIDC MONO16 pixel is big-endian: the grey level in the high byte, the low byte 0, so a
// conversion that reads the low byte gets black.
TEST(CameraVirtuelle, Mono16PorteLeGrisDansLOctetDePoidsFort)
{
  const auto mode = TrouverMode(std::string("640x480_MONO16"));
  ASSERT_TRUE(mode.has_value());
  CImageGrise image;
  image.largeur = 640;
  image.hauteur = 480;
  // The image has the exact size of the mode, so there is no black border and the first two bytes
  // of the frame belong to an image pixel.
  image.pixels.assign(640 * 480, 200);
  const std::vector<unsigned char> trame = EncoderTrame(*mode, image);
  ASSERT_EQ(trame.size(), 640u * 480u * 2u);
  EXPECT_EQ(trame[0], 200);
  EXPECT_EQ(trame[1], 0);
}

// A long run keeps a bounded record of its frames, with exact counts.
TEST(CameraVirtuelle, LeJournalDUneLongueExecutionResteBorneEtSesComptesExacts)
{
  CJournal journal;
  // 500 deliveries more than the journal keeps, so that its limit is really crossed.
  const long livraisons = static_cast<long>(CJournal::kTramesGardees) + 500;
  for (long i = 0; i < livraisons; ++i) {
    journal.NoterLivraison(i, i / 60.0, i / 60.0);
  }
  // Seven notes over the limit. The report must announce exactly 7 not kept, so the deliveries
  // above may not take up room meant for notes.
  for (size_t i = 0; i < CJournal::kLignesGardees + 7; ++i) {
    journal.Noter("note");
  }
  const std::string rapport = journal.RedigerRapport();
  EXPECT_NE(rapport.find("frames delivered: " + std::to_string(livraisons) + "\n"), std::string::npos);
  size_t lignesTrame = 0;
  // The newline in the searched text counts only lines that begin with "frame: ", not the same
  // words inside another line. Searching on from p + 1 keeps the loop from finding the same line
  // again.
  for (size_t p = rapport.find("\nframe: "); p != std::string::npos; p = rapport.find("\nframe: ", p + 1)) {
    ++lignesTrame;
  }
  EXPECT_EQ(lignesTrame, CJournal::kTramesGardees);
  EXPECT_NE(rapport.find("notes not kept: 7\n"), std::string::npos);
}

// The footage pattern is checked as talvex-replay checks its own: it is used to format names.
TEST(SequenceImages, UnMotifNEstAccepteQueSiSesNomsSeFormatentSansRisque)
{
  // Each pattern is paired with whether it is accepted. Width 10 passes and 11 does not, and
  // "/tmp" is refused because it has no place for a frame number.
  const std::pair<const char*, bool> cas[] = {{"dir/image.%04d.pgm", true},
                                              {"100%%/image.%d.pgm", true},
                                              {"%010d.pgm", true},
                                              {"%s%n", false},
                                              {"image.%d.%d.pgm", false},
                                              {"/tmp", false},
                                              {"image.%011d.pgm", false},
                                              {"image.%x.pgm", false},
                                              {"image.%", false}};
  for (const auto& [motif, accepte] : cas) {
    // An empty result means accepted; otherwise the text is the reason, which is printed on
    // failure.
    EXPECT_EQ(VerifierMotifImages(motif).empty(), accepte) << motif << ": " << VerifierMotifImages(motif);
  }
}

// Only regular files are footage: a device is not read without end, a directory not counted.
TEST(SequenceImages, NeLitQueDesFichiersOrdinaires)
{
  // This device never reaches an end of file, so a reader that did not check the kind of file
  // first would not return.
  EXPECT_FALSE(LirePgm("/dev/zero").has_value());
  CDossierTemporaire dossier;
  // The directory is named "d.1" so that it matches the pattern "d.%d"; its kind, not its name,
  // must exclude it.
  ASSERT_EQ(mkdir((dossier.LireChemin() + "/d.1").c_str(), 0700), 0);
  CSequenceImages dossiers(dossier.LireChemin() + "/d.%d");
  EXPECT_EQ(dossiers.CompterImages(), 0);
  EXPECT_FALSE(dossiers.LireImage(0).has_value());
}

TEST(CameraVirtuelle, DebrancheeApresNImagesChaqueDefilementSuivantEchoue)
{
  CBanc b;
  b.reglages.debrancheApres = 2;
  // A second camera is built after the setting has changed, since the bench's own was constructed
  // before. It uses the same clock and journal.
  CCameraVirtuelle camera(b.reglages, 0, b.horloge, b.journal);
  ASSERT_EQ(camera.DemarrerCapture(4, &b.poignee), DC1394_SUCCESS);
  ASSERT_EQ(camera.FixerTransmission(DC1394_ON), DC1394_SUCCESS);
  dc1394video_frame_t* trame = nullptr;
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(camera.Extraire(&b.poignee, DC1394_CAPTURE_POLICY_WAIT, &trame), DC1394_SUCCESS);
    ASSERT_EQ(camera.Rendre(&b.poignee, trame), DC1394_SUCCESS);
  }
  // The third dequeue asks to wait, yet it must fail at once instead of waiting for a frame that
  // will not come.
  EXPECT_EQ(camera.Extraire(&b.poignee, DC1394_CAPTURE_POLICY_WAIT, &trame), DC1394_FAILURE);
  // The variable still held the second frame's address, so null shows that the failed call cleared
  // it.
  EXPECT_EQ(trame, nullptr);
  // The capture can still be stopped after the unplugging, and this orderly end counts as no
  // misuse.
  EXPECT_EQ(camera.ArreterCapture(&b.poignee), DC1394_SUCCESS);
  EXPECT_EQ(b.journal.CompterAbus(), 0u);
}

// A clock whose waits end one rounding step short of the time asked for, as they do where the
// camera sums its frame times in a wider precision than the double it waits on (x87 on i386). It
// gives up after many waits for one same time, so that a camera that spins on it fails the test
// instead of hanging it.
class CHorlogeJusteAvant final : public CHorloge
{
public:
  double LireHeure() override { return mMaintenant; }
  void AttendreJusqua(double t) override
  {
    // The counter goes up only when the same time is asked for twice in a row. At the 101st repeat
    // the clock jumps a full second past the target, longer than one frame period, which lets a
    // spinning camera get its frame and return.
    if (t == mDerniereAttente && ++mAttentesRepetees > 100) {
      mMaintenant = t + 1.0;
      return;
    }
    // A new target starts a new count, so a value of 0 after a dequeue means that its last target
    // was waited for once.
    if (t != mDerniereAttente) {
      mAttentesRepetees = 0;
    }
    mDerniereAttente = t;
    if (t > mMaintenant) {
      // The largest double below t. Waiting again for the same t gives the same value, so
      // repeating the wait brings the camera no closer. The test above keeps the clock from going
      // backwards.
      mMaintenant = std::nextafter(t, 0.0);
    }
  }
  int AttentesRepetees() const { return mAttentesRepetees; }

private:
  int mAttentesRepetees = 0;
  double mMaintenant = 1000.0;
  // No target of the camera equals this value, as the clock starts at 1000, so the first wait is
  // not taken for a repeat.
  double mDerniereAttente = -1.0;
};

TEST(CameraVirtuelle, UnDefilementEnAttenteRecoitLImageSuivanteQuandLHorlogeFinitSonAttenteUnPasDArrondiTropTot)
{
  CReglagesCamera reglages = ReglagesDuBanc();
  // The period is 2/15 of a second, about 0.1333.
  reglages.cadence = DC1394_FRAMERATE_7_5; // a period that no double holds exactly
  CHorlogeJusteAvant horloge;
  CJournal journal;
  dc1394camera_t poignee{};
  CCameraVirtuelle camera(reglages, 0, horloge, journal);
  ASSERT_EQ(camera.DemarrerCapture(4, &poignee), DC1394_SUCCESS);
  ASSERT_EQ(camera.FixerTransmission(DC1394_ON), DC1394_SUCCESS);
  // Twenty frames let the arrival times fall on many different roundings, since one frame alone
  // could happen to land well.
  for (int i = 0; i < 20; ++i) {
    dc1394video_frame_t* trame = nullptr;
    ASSERT_EQ(camera.Extraire(&poignee, DC1394_CAPTURE_POLICY_WAIT, &trame), DC1394_SUCCESS);
    ASSERT_NE(trame, nullptr);
    // The camera has to accept a clock one rounding step short as having reached the arrival time,
    // rather than ask for the same time again.
    EXPECT_EQ(horloge.AttentesRepetees(), 0) << "frame " << i + 1 << ": the dequeue waited again and again";
    EXPECT_EQ(trame->frames_behind, 0u);
    ASSERT_EQ(camera.Rendre(&poignee, trame), DC1394_SUCCESS);
  }
  // Exactly 20 arrivals for 20 dequeues: accepting a frame slightly early must not make it arrive
  // twice or let one be skipped.
  EXPECT_NE(journal.RedigerRapport().find("frames arrived: 20\n"), std::string::npos) << journal.RedigerRapport();
  EXPECT_EQ(camera.ArreterCapture(&poignee), DC1394_SUCCESS);
  EXPECT_EQ(journal.CompterAbus(), 0u);
}

class Encodage : public testing::TestWithParam<const char*>
{
};

// Through talvex's own conversion, each mode's frame gives back the footage image's grey levels
// (RGB within the rounding of ViSP's weights), centred on black in the larger frames.
TEST_P(Encodage, LaConversionDeTalvexRendLeFilm)
{
  const auto mode = TrouverMode(std::string(GetParam()));
  ASSERT_TRUE(mode.has_value());
  const auto image = CSequenceImages(kMotifFilm).LireImage(0);
  ASSERT_TRUE(image.has_value());
  std::vector<unsigned char> donnees = EncoderTrame(*mode, *image);
  // All fields start at zero, and the ones filled in below are what this test provides to the
  // conversion.
  dc1394video_frame_t trame{};
  unsigned largeur = 0;
  unsigned hauteur = 0;
  CalculerTailleTrame(*mode, *image, largeur, hauteur);
  // The frame borrows the vector's memory, so the vector must outlive the conversion and must not
  // be resized before it.
  trame.image = donnees.data();
  trame.size[0] = largeur;
  trame.size[1] = hauteur;
  trame.color_coding = mode->codage;
  vpImage<unsigned char> I;
  ConvertirTrameEnGris(&trame, I);
  ASSERT_EQ(I.getWidth(), largeur);
  ASSERT_EQ(I.getHeight(), hauteur);
  // Half of the spare room on each side: the 384x288 footage in a 640x480 frame starts at column
  // 128 and row 96. A frame of the image's own size gives 0 for both.
  const unsigned du = (largeur - image->largeur) / 2;
  const unsigned dv = (hauteur - image->hauteur) / 2;
  const int tolerance = mode->codage == DC1394_COLOR_CODING_RGB8 ? 1 : 0;
  unsigned ecarts = 0;
  for (unsigned v = 0; v < hauteur; ++v) {
    for (unsigned u = 0; u < largeur; ++u) {
      const bool dedans = u >= du && v >= dv && u < du + image->largeur && v < dv + image->hauteur;
      // The unsigned subtractions are evaluated only inside the image, where u >= du and v >= dv,
      // so they cannot wrap. Outside, the expected level is the background.
      const int attendu = dedans ? image->pixels[(v - dv) * image->largeur + (u - du)] : kFond;
      // Differences are added up and checked once after the loops; a check for each pixel could
      // print over 300,000 failures for one 640x480 frame.
      ecarts += std::abs(I[v][u] - attendu) > tolerance ? 1 : 0;
    }
  }
  EXPECT_EQ(ecarts, 0u);
}

INSTANTIATE_TEST_SUITE_P(Modes, Encodage,
                         testing::Values("FORMAT7_0", "640x480_MONO8", "640x480_YUV422", "640x480_RGB8",
                                         "640x480_MONO16"));

// Each misuse is reported and its call fails.
struct CAbus
{
  const char* nom;
  // Prepares the bench, commits the misuse and returns the status to be judged. Cases that are
  // judged by the journal alone return DC1394_FAILURE themselves.
  std::function<dc1394error_t(CBanc&)> faute;
  // Text that must follow the camera's prefix in the report; it may be just the beginning of the
  // message.
  const char* texte;
};

void PrintTo(const CAbus& abus, std::ostream* flux)
{
  *flux << abus.nom;
}

class Abus : public testing::TestWithParam<CAbus>
{
};

TEST_P(Abus, EstSignaleEtLAppelEchoue)
{
  CBanc b;
  EXPECT_NE(GetParam().faute(b), DC1394_SUCCESS);
  // Exactly one: the preparatory calls must be correct, and a single misuse must not be noted
  // twice.
  EXPECT_EQ(b.journal.CompterAbus(), 1u);
  EXPECT_NE(b.journal.RedigerRapport().find(std::string("misuse: camera 0x814436102a1b2c3: ") + GetParam().texte),
            std::string::npos)
    << b.journal.RedigerRapport();
}

INSTANTIATE_TEST_SUITE_P(
  Cas, Abus,
  testing::Values(CAbus{"DefilementSansCapture",
                        [](CBanc& b) {
                          dc1394video_frame_t* t = nullptr;
                          return b.camera.Extraire(&b.poignee, DC1394_CAPTURE_POLICY_WAIT, &t);
                        },
                        "dequeue without a capture set up"},
                  CAbus{"TrameRemiseDeuxFois",
                        [](CBanc& b) {
                          b.Demarrer();
                          dc1394video_frame_t* t = b.Extraire();
                          // The first return is correct and frees the buffer, which makes the next
                          // one the misuse.
                          b.camera.Rendre(&b.poignee, t);
                          return b.camera.Rendre(&b.poignee, t);
                        },
                        "frame enqueued that is not out"},
                  CAbus{"CaptureArreteeAvecUneTrameSortie",
                        [](CBanc& b) {
                          b.Demarrer();
                          b.Extraire();
                          // The status of this call is not looked at, so the case rests on the
                          // journal's text and count.
                          b.camera.ArreterCapture(&b.poignee);
                          return DC1394_FAILURE;
                        },
                        "capture stopped with 1 frame(s) not enqueued"},
                  CAbus{"CameraLibereeAvecUneTrameSortie",
                        [](CBanc& b) {
                          b.Demarrer();
                          b.Extraire();
                          // The capture is set up and a frame is out, but freeing the handle must
                          // report both in one line to keep the count at 1.
                          b.camera.Liberer(&b.poignee);
                          return DC1394_FAILURE;
                        },
                        "camera freed with its capture set up and 1 frame(s) not enqueued"},
                  CAbus{"DefilementAvecTousLesTamponsSortis",
                        [](CBanc& b) {
                          // With a single buffer that is already out, no frame can be stored, so a
                          // waiting dequeue would never end; it has to fail instead.
                          b.Demarrer(1);
                          b.Extraire();
                          dc1394video_frame_t* t = nullptr;
                          return b.camera.Extraire(&b.poignee, DC1394_CAPTURE_POLICY_WAIT, &t);
                        },
                        "dequeue that waits while every DMA buffer is out"},
                  CAbus{"DefilementTransmissionCoupee",
                        [](CBanc& b) {
                          // Demarrer is avoided here because it would also turn the transmission
                          // on.
                          b.camera.DemarrerCapture(4, &b.poignee);
                          dc1394video_frame_t* t = nullptr;
                          return b.camera.Extraire(&b.poignee, DC1394_CAPTURE_POLICY_WAIT, &t);
                        },
                        "dequeue that waits while the transmission is off"},
                  CAbus{"ModeNonListe", [](CBanc& b) { return b.camera.FixerMode(DC1394_VIDEO_MODE_1024x768_MONO8); },
                        "video mode number 76 set, which the camera does not list"},
                  CAbus{"CadenceNonListee", [](CBanc& b) { return b.camera.FixerCadence(DC1394_FRAMERATE_240); },
                        "frame rate 240"},
                  CAbus{"ModeRegleDurantLaCapture",
                        [](CBanc& b) {
                          // The capture is set up first, so the message must blame the moment of
                          // the change and not the mode chosen.
                          b.Demarrer();
                          return b.camera.FixerMode(DC1394_VIDEO_MODE_640x480_RGB8);
                        },
                        "video mode set while the capture is set up"},
                  CAbus{"CapturePrepareeDeuxFois",
                        [](CBanc& b) {
                          b.Demarrer();
                          return b.camera.DemarrerCapture(4, &b.poignee);
                        },
                        "capture set up twice"},
                  CAbus{"CaptureLaisseePrepareeALaFin",
                        [](CBanc& b) {
                          b.camera.DemarrerCapture(4, &b.poignee);
                          // Terminer stands for the end of the process. The transmission was never
                          // turned on, so the capture is the one thing left to report.
                          b.camera.Terminer();
                          return DC1394_FAILURE;
                        },
                        "capture still set up when the process ended"},
                  CAbus{"TransmissionLaisseeALaFin",
                        [](CBanc& b) {
                          // No capture is set up, so the transmission left on is reported by
                          // itself.
                          b.camera.FixerTransmission(DC1394_ON, &b.poignee);
                          b.camera.Terminer();
                          return DC1394_FAILURE;
                        },
                        "transmission still on when the process ended"},
                  CAbus{"CameraLibereeCaptureEnCours",
                        [](CBanc& b) {
                          b.camera.DemarrerCapture(4, &b.poignee);
                          b.camera.Liberer(&b.poignee);
                          // If the camera were still capturing after the release, this would
                          // return success and fail the test: freeing the handle must also end its
                          // capture.
                          return b.camera.EstEnCapture() ? DC1394_SUCCESS : DC1394_FAILURE;
                        },
                        "camera freed with its capture set up"},
                  CAbus{"CameraLibereeTransmissionEnCours",
                        [](CBanc& b) {
                          // The handle is passed so that the transmission can be tied to it.
                          // Demarrer passes none, and the earlier case that frees the camera after
                          // Demarrer expects no report about the transmission.
                          b.camera.FixerTransmission(DC1394_ON, &b.poignee);
                          b.camera.Liberer(&b.poignee);
                          return DC1394_FAILURE;
                        },
                        "camera freed with the transmission it started still on"},
                  CAbus{"TrameNulleRemise",
                        [](CBanc& b) {
                          b.Demarrer();
                          return b.camera.Rendre(&b.poignee, nullptr);
                        },
                        "null frame enqueued"},
                  // The capture is the handle's: another handle neither dequeues, enqueues nor stops it.
                  CAbus{"DefilementParUneAutrePoignee",
                        [](CBanc& b) {
                          b.Demarrer();
                          dc1394camera_t autre{};
                          dc1394video_frame_t* t = nullptr;
                          // The bench's capture is running and would deliver a frame, so the
                          // handle is the only reason to refuse.
                          return b.camera.Extraire(&autre, DC1394_CAPTURE_POLICY_WAIT, &t);
                        },
                        "dequeue on a handle whose capture is not set up"},
                  CAbus{"RemiseParUneAutrePoignee",
                        [](CBanc& b) {
                          b.Demarrer();
                          dc1394camera_t autre{};
                          dc1394video_frame_t* t = b.Extraire();
                          const dc1394error_t e = b.camera.Rendre(&autre, t);
                          // The status of the misuse is saved first, then the owner returns the
                          // frame. As one misuse is expected in total, the refused call must have
                          // left the frame out; otherwise this return would be reported too.
                          b.camera.Rendre(&b.poignee, t);
                          return e;
                        },
                        "enqueue on a handle whose capture is not set up"}),
  [](const testing::TestParamInfo<CAbus>& info) { return std::string(info.param.nom); });
} // namespace
