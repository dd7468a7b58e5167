// The virtual V4L2 device is strict: each misuse of the kernel interface fails as the kernel would
// and is reported. The device is linked into this program, so that its own calls reach it.
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <ostream>
#include <string>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "CCameraV4L2.h"
#include "dc1394sim/CSequenceImages.h"
#include "support/CRapportCamera.h"
#include "support/Constantes.h"
#include "support/Fichiers.h"

namespace
{
const char* const kNoeud = "/dev/video9";
// Path of the device's report, set in main before the tests run. The file keeps growing from one
// test to the next, so each test counts its entries first and looks only at what was added.
std::string gRapport;

// Asks for buffers and returns the ioctl result, with errno left for the caller. A count of 0
// frees the buffers, which the clean-up of each case uses.
int Demander(int fd, unsigned nombre, unsigned memoire = V4L2_MEMORY_MMAP)
{
  v4l2_requestbuffers r{};
  r.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  r.memory = memoire;
  r.count = nombre;
  return ioctl(fd, VIDIOC_REQBUFS, &r);
}

// V4L2 needs the type and memory fields filled in for each buffer call, even when only the index
// matters, so they all start from this zeroed descriptor.
v4l2_buffer Tampon(unsigned indice)
{
  v4l2_buffer b{};
  b.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  b.memory = V4L2_MEMORY_MMAP;
  b.index = indice;
  return b;
}

int Enfiler(int fd, unsigned indice)
{
  v4l2_buffer b = Tampon(indice);
  return ioctl(fd, VIDIOC_QBUF, &b);
}

// Stopping the stream also takes back the buffers still queued, so a case may leave some in the
// queue.
int Flux(int fd, bool marche)
{
  int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  return ioctl(fd, marche ? VIDIOC_STREAMON : VIDIOC_STREAMOFF, &type);
}

// The misused call's result and errno.
struct CAppel
{
  long resultat;
  // A copy of errno taken right after the call, because the clean-up calls may change it before
  // the test looks.
  int erreur;
};

// One misuse: the steps that lead to it, the errno it must give and a part of the line it must add
// to the report.
struct CAbus
{
  const char* nom;
  // Opens the device without O_NONBLOCK, for the misuse that exists only when a dequeue is allowed
  // to wait.
  bool bloquant;
  std::function<CAppel(int fd)> faire; // leaves the device as it found it, but the last case
  int erreur;                          // the misused call's errno (0: it succeeds)
  const char* abus;                    // what the report says
};

// The case's name, not its bytes, in the test runner's listing.
void PrintTo(const CAbus& cas, std::ostream* flux)
{
  *flux << cas.nom;
}

class Abus : public testing::TestWithParam<CAbus>
{
};

// The misuse must add exactly one entry to the report, so the legitimate steps of the case and the
// clean-up must add none.
TEST_P(Abus, EchoueCommeLeNoyauEtEstSignale)
{
  const size_t avant = LireRapportCamera(gRapport).abus.size();
  const int fd = open(kNoeud, O_RDWR | (GetParam().bloquant ? 0 : O_NONBLOCK));
  ASSERT_GE(fd, 0);
  const CAppel appel = GetParam().faire(fd);
  // When success is expected errno is not compared, since a successful call need not reset it.
  if (GetParam().erreur != 0) {
    EXPECT_EQ(appel.resultat, -1);
    EXPECT_EQ(appel.erreur, GetParam().erreur);
  } else {
    EXPECT_EQ(appel.resultat, 0);
  }
  // The order matters: buffers cannot be requested anew while streaming, and closing during a
  // stream is itself reported, which would make two entries. In the last case the descriptor is
  // already closed, and these calls simply fail.
  Flux(fd, false);
  Demander(fd, 0);
  close(fd);
  // Read after the close, so that anything reported by the clean-up counts too.
  const auto abus = LireRapportCamera(gRapport).abus;
  ASSERT_EQ(abus.size(), avant + 1);
  EXPECT_NE(abus.back().find(GetParam().abus), std::string::npos) << abus.back();
}

// The argument is evaluated before the body, so errno here is that of the call written inside the
// parentheses. No other call may come between the two.
CAppel Resultat(long resultat)
{
  return {resultat, errno};
}

INSTANTIATE_TEST_SUITE_P(
  Cas, Abus,
  testing::Values(
    CAbus{"TamponEnfileDeuxFois", false,
          [](int fd) {
            Demander(fd, 2);
            Enfiler(fd, 0);
            return Resultat(Enfiler(fd, 0));
          },
          EINVAL, "already queued"},
    CAbus{"TamponHorsDesLimites", false,
          [](int fd) {
            Demander(fd, 2);
            // With 2 buffers requested the valid indices are 0 and 1.
            return Resultat(Enfiler(fd, 5));
          },
          EINVAL, "only 2 requested"},
    CAbus{"DefileSansFlux", false,
          [](int fd) {
            Demander(fd, 2);
            v4l2_buffer b = Tampon(0);
            return Resultat(ioctl(fd, VIDIOC_DQBUF, &b));
          },
          EINVAL, "while not streaming"},
    CAbus{"DefileBloquantSansTamponEnFile", true,
          [](int fd) {
            Demander(fd, 1);
            Enfiler(fd, 0);
            Flux(fd, true);
            v4l2_buffer b = Tampon(0);
            // Waits for the one queued buffer to come back filled. The queue is then empty, so a
            // second blocking dequeue could never be served, and the device must answer with an
            // error instead of hanging.
            while (ioctl(fd, VIDIOC_DQBUF, &b) != 0) {
            }
            return Resultat(ioctl(fd, VIDIOC_DQBUF, &b)); // the only buffer is with the program
          },
          EINVAL, "wait forever"},
    CAbus{"TamponsDemandesPendantLeFlux", false,
          [](int fd) {
            Demander(fd, 2);
            Enfiler(fd, 0);
            Flux(fd, true);
            return Resultat(Demander(fd, 2));
          },
          EBUSY, "while streaming"},
    CAbus{"TamponsDemandesQuandProjetes", false,
          [](int fd) {
            Demander(fd, 1);
            v4l2_buffer b = Tampon(0);
            ioctl(fd, VIDIOC_QUERYBUF, &b);
            void* memoire = mmap(nullptr, b.length, PROT_READ, MAP_SHARED, fd, b.m.offset);
            // The result is saved before munmap can touch errno. The unmapping must still happen
            // here, or the clean-up's own request would be refused as well.
            const CAppel appel = Resultat(Demander(fd, 1));
            munmap(memoire, b.length);
            return appel;
          },
          EBUSY, "while buffers are mapped"},
    CAbus{"ProjectionDAucunTampon", false,
          [](int fd) {
            Demander(fd, 1);
            // 12288 is 3 x 4096, a multiple of a 4096-byte page, so the refusal is about the
            // missing buffer and not about alignment. The pointer is turned into -1 or 0 to fit
            // the common result.
            return Resultat(mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fd, 12288) == MAP_FAILED ? -1 : 0);
          },
          EINVAL, "no buffer's"},
    CAbus{"FluxSansTampons", false, [](int fd) { return Resultat(Flux(fd, true)); }, EINVAL, "without buffers"},
    CAbus{"MemoireAutreQueMmap", false, [](int fd) { return Resultat(Demander(fd, 2, V4L2_MEMORY_USERPTR)); }, EINVAL,
          "memory other than mmap"},
    CAbus{"FormatDeSortie", false,
          [](int fd) {
            v4l2_format f{};
            f.type = V4L2_BUF_TYPE_VIDEO_OUTPUT;
            return Resultat(ioctl(fd, VIDIOC_S_FMT, &f));
          },
          EINVAL, "other than video capture"},
    CAbus{"FermeEnFlux", false,
          [](int fd) {
            Demander(fd, 1);
            Enfiler(fd, 0);
            Flux(fd, true);
            const int copie = fd;
            // The close itself succeeds, so the report is the only sign of this misuse.
            return Resultat(close(copie)); // the test's own close then finds it closed
          },
          0, "closed while streaming"}),
  [](const testing::TestParamInfo<CAbus>& info) { return std::string(info.param.nom); });

// The camera on the device: the footage images, in order, as grey levels, and the device left as found.
TEST(CameraV4L2, DonneLesImagesDuFilmEnGris)
{
  const size_t avant = LireRapportCamera(gRapport).trames.size();
  const size_t abus = LireRapportCamera(gRapport).abus.size();
  std::vector<vpImage<unsigned char>> trames;
  {
    // The inner block destroys the camera before the report is read, which is what lets the test
    // expect no capture in progress.
    CCameraV4L2 camera(kNoeud);
    vpImage<unsigned char> I;
    camera.Ouvrir(I);
    EXPECT_EQ(camera.Decrire(), std::string("v4l2 v4l2sim Virtual camera ") + kNoeud);
    camera.FixerCadenceStandard();
    for (int k = 0; k < 5; ++k) {
      camera.Acquerir(I);
      // Stores a copy, since the same image is filled again on the next turn.
      trames.push_back(I);
    }
  }
  const CRapportCamera rapport = LireRapportCamera(gRapport);
  EXPECT_EQ(rapport.abus.size(), abus);
  EXPECT_EQ(rapport.capturesEnCours, 0);
  // Five acquisitions must give five new frames in the report, so opening the camera and setting
  // its rate may not consume one. The indexing below relies on this count.
  ASSERT_EQ(rapport.trames.size(), avant + trames.size());
  for (size_t k = 0; k < trames.size(); ++k) {
    // The report says which footage image each frame carried, so the comparison uses that image
    // rather than assuming the numbering starts at a given one.
    const auto image = dc1394sim::CSequenceImages(kMotifFilm).LireImage(rapport.trames[avant + k].image);
    ASSERT_TRUE(image.has_value());
    // std::equal reads as many pixels from the bitmap as the footage image has, so the sizes must
    // match first.
    ASSERT_EQ(trames[k].getSize(), image->pixels.size());
    EXPECT_TRUE(std::equal(image->pixels.begin(), image->pixels.end(), trames[k].bitmap)) << "frame " << k;
  }
}
} // namespace

int main(int argc, char** argv)
{
  testing::InitGoogleTest(&argc, argv);
  // The report path must exist before it is exported, and the device's settings must be in the
  // environment before a test opens the node.
  gRapport = CreerFichierTemporaire("v4l2-report-");
  setenv("V4L2SIM_DEVICE", kNoeud, 1);
  setenv("V4L2SIM_REPORT", gRapport.c_str(), 1);
  setenv("V4L2SIM_PACE", "100", 1);
  return RUN_ALL_TESTS();
}
