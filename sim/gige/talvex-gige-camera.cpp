// talvex-gige-camera: a GigE Vision camera on the loopback interface that sends recorded footage,
// for talvex --camera genicam:127.0.0.1 on a machine with no camera.
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <stdexcept>
#include <string>

#include <cstddef>
#include <cstring>

#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include "CCameraGigEFactice.h"

namespace
{
const char* const kFilmParDefaut = "/usr/share/visp-images-data/ViSP-images/mire-2/image.%04d.pgm";
// In seconds; the help text repeats this value and the turn's 240, so they change together.
const long kDureeParDefaut = 600;
// The GigE Vision control port of 127.0.0.1 serves one camera: servers on one machine take turns,
// waiting at most kAttenteTour seconds for theirs. The turn is an abstract local socket's name, which
// the network stack gives one holder at a time, chroots included, and takes back when it ends.
const char* const kNomTour = "talvex-gige-camera";
const int kAttenteTour = 240;

// Holds the loopback camera's turn until the process ends; false when it did not come in time.
bool AttendreSonTour()
{
  // The socket never carries data: binding it is what takes the name. SOCK_CLOEXEC keeps a program
  // started by exec from inheriting the descriptor and holding the turn longer.
  const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    return false;
  }
  sockaddr_un adresse{};
  adresse.sun_family = AF_UNIX;
  std::memcpy(adresse.sun_path + 1, kNomTour, std::strlen(kNomTour)); // sun_path[0] = 0: abstract
  // Every byte within the length is part of an abstract name, so the length stops at the last
  // character: the offset of sun_path, 1 for the leading zero and 18 for the name. Passing the
  // whole structure's size would make a different name.
  const auto taille = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + std::strlen(kNomTour));
  // Ten tries a second, one every 100 ms: 240 seconds make 2400 tries.
  for (int essai = 0; essai < kAttenteTour * 10; ++essai) {
    if (bind(fd, reinterpret_cast<const sockaddr*>(&adresse), taille) == 0) {
      // The descriptor is left open on purpose, since closing it would give the turn away. The
      // kernel closes it when the process ends, however it ends.
      return true;
    }
    // Only a name already in use can come free by waiting; another error ends the wait at once.
    if (errno != EADDRINUSE) {
      break;
    }
    usleep(100000);
  }
  close(fd);
  return false;
}

const char* const kAide =
  "Usage: talvex-gige-camera [OPTION]...\n"
  "Serves a GigE Vision camera (Aravis's fake camera) on 127.0.0.1 that sends recorded footage at\n"
  "the frame rate its client sets, until SIGINT or SIGTERM, or the lifetime has passed.\n"
  "  --serial S           serial number (default TALVEX01)\n"
  "  --footage PATTERN    8-bit PGM images, a printf pattern of the number from 1\n"
  "                       (default Debian's mire-2 sequence)\n"
  "  --footage-end E      after the last image: loop (default) or stop (the last again)\n"
  "  --pixel-format F     Mono8 (default) or Mono16 (the footage in the high byte)\n"
  "  --loss RATIO         ratio of stream packets lost, 0 to 1 (default 0)\n"
  "  --seed N             of the losses (default 1)\n"
  "  --frames N           frames sent before the stream stops (default: it never stops)\n"
  "  --no-frame-rate      the camera has no AcquisitionFrameRate feature\n"
  "  --pace FPS           sends at that rate whatever rate its client set (benchmarks)\n"
  "  --report FILE        at the end: the frames sent whole, in order (\"frame: IMAGE SENT SENT\",\n"
  "                       footage image from 0, seconds of the monotonic clock), and the counts\n"
  "                       of frames sent and lost (\"frames arrived\", \"frames dropped\")\n"
  "  --lifetime SECONDS   ends by itself after that long (default 600)\n"
  "It prints \"talvex-gige-camera: serving SERIAL on 127.0.0.1\" once it answers; servers on one\n"
  "machine take turns (for 240 seconds at most), and one ends with its parent. Exit status:\n"
  "0 after a stop, 2 on a bad command line, 1 when the camera cannot start.\n";

// Does not return, so the callers need no path for a refused value.
[[noreturn]] void Refuser(const std::string& raison)
{
  std::fprintf(stderr, "talvex-gige-camera: %s (see talvex-gige-camera --help)\n", raison.c_str());
  std::exit(2);
}

double LireNombre(const std::string& option, const char* texte, double min, double max)
{
  char* fin = nullptr;
  errno = 0;
  const double valeur = std::strtod(texte, &fin);
  // The range test is written as a negation so that NaN, which compares false with everything, is
  // refused. An empty text leaves fin at its start, and "0.5x" leaves it on the x.
  if (errno != 0 || fin == texte || *fin != '\0' || !(valeur >= min && valeur <= max)) {
    Refuser(option + " takes a number from " + std::to_string(min) + " to " + std::to_string(max));
  }
  return valeur;
}

// 64 bits on every processor: a seed's range does not fit a 32-bit long.
long long LireEntier(const std::string& option, const char* texte, long long min, long long max)
{
  char* fin = nullptr;
  errno = 0;
  // Base 10 whatever the prefix: "010" is ten, and "0x10" stops at the x and is refused.
  const long long valeur = std::strtoll(texte, &fin, 10);
  if (errno != 0 || fin == texte || *fin != '\0' || valeur < min || valeur > max) {
    Refuser(option + " takes a whole number from " + std::to_string(min) + " to " + std::to_string(max));
  }
  return valeur;
}
} // namespace

// Options are read first, then the turn is taken, the stop signals are blocked and the camera is
// started. The main thread waits for a signal or the end of the lifetime, stops the camera and
// writes the report.
int main(int argc, char** argv)
{
  CReglagesGigE reglages;
  reglages.motif = kFilmParDefaut;
  std::string rapport;
  long duree = kDureeParDefaut;
  for (int i = 1; i < argc; ++i) {
    const std::string option = argv[i];
    // Acts when it is reached, so a bad option before it is refused first. A help text that could
    // not be written gives status 1.
    if (option == "--help") {
      std::fputs(kAide, stdout);
      return std::fflush(stdout) == 0 && !std::ferror(stdout) ? 0 : 1;
    }
    // Handled before the next argument is asked for, because this option has no value.
    if (option == "--no-frame-rate") {
      reglages.sansCadence = true;
      continue;
    }
    if (i + 1 >= argc) {
      Refuser(option.rfind("--", 0) == 0 ? option + " needs a value" : "unknown argument " + option);
    }
    // Whatever follows is taken as the value, even if it begins with dashes: "--serial --loss"
    // sets the serial number to "--loss".
    const char* valeur = argv[++i];
    if (option == "--serial") {
      reglages.numeroSerie = valeur;
    } else if (option == "--footage") {
      reglages.motif = valeur;
    } else if (option == "--footage-end") {
      const std::string fin = valeur;
      if (fin != "loop" && fin != "stop") {
        Refuser("--footage-end takes loop or stop");
      }
      reglages.boucler = fin == "loop";
    } else if (option == "--pixel-format") {
      reglages.formatPixels = valeur;
      if (reglages.formatPixels != "Mono8" && reglages.formatPixels != "Mono16") {
        Refuser("--pixel-format takes Mono8 or Mono16");
      }
    } else if (option == "--loss") {
      reglages.pertes = LireNombre(option, valeur, 0.0, 1.0);
    } else if (option == "--seed") {
      // The upper limit is the largest 32-bit unsigned number, so the cast loses nothing.
      reglages.graine = static_cast<unsigned>(LireEntier(option, valeur, 0, 4294967295LL));
    } else if (option == "--frames") {
      // 0 is allowed and sends no frame at all. The endless stream is the default of -1, which
      // cannot be given here.
      reglages.trames = static_cast<long>(LireEntier(option, valeur, 0, 1000000000L));
    } else if (option == "--pace") {
      reglages.cadenceImposee = LireNombre(option, valeur, 0.1, 1000.0);
    } else if (option == "--report") {
      rapport = valeur;
    } else if (option == "--lifetime") {
      duree = static_cast<long>(LireEntier(option, valeur, 1, 86400));
    } else {
      Refuser("unknown option " + option);
    }
  }

  // A server whose parent is gone (a test killed) would hold the port until its lifetime ends.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The death signal covers only a parent that ends after the prctl call. One that ended before it
  // has left this process to process 1, which is what this test catches.
  if (getppid() == 1) {
    return 1;
  }
  // Done while the stop signals still have their default action, so one that arrives during the
  // wait ends the process straight away.
  if (!AttendreSonTour()) {
    std::fprintf(stderr, "talvex-gige-camera: another fake camera has held 127.0.0.1 for %d seconds\n", kAttenteTour);
    return 1;
  }
  // The stop signals are taken here, by the main thread, once the camera's thread runs.
  sigset_t signaux;
  // Blocking comes before the camera is built because new threads inherit the mask. A stop signal
  // then stays pending until sigtimedwait collects it, instead of ending the process before the
  // report is written.
  sigemptyset(&signaux);
  sigaddset(&signaux, SIGINT);
  sigaddset(&signaux, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signaux, nullptr);
  try {
    CCameraGigEFactice camera(reglages);
    std::printf("talvex-gige-camera: serving %s on 127.0.0.1\n", reglages.numeroSerie.c_str());
    std::fflush(stdout);
    // The lifetime starts here, so time spent waiting for the turn does not count.
    const timespec attente{duree, 0};
    // A stop signal returns its number and a timeout fails with EAGAIN; both leave the loop. EINTR
    // starts the wait again with the full duration.
    while (sigtimedwait(&signaux, nullptr, &attente) < 0 && errno == EINTR) {
    }
    // Must precede the report: it ends the camera's thread and enters the last frame in the
    // journal.
    camera.Arreter();
    if (!rapport.empty()) {
      std::ofstream fichier(rapport);
      fichier << camera.Journal().RedigerRapport();
      // A file that could not be opened also fails here, so one test covers opening and writing.
      if (!fichier.flush()) {
        std::fprintf(stderr, "talvex-gige-camera: cannot write the report %s\n", rapport.c_str());
        return 1;
      }
    }
  } catch (const std::exception& e) {
    // Footage that cannot be read or a camera that cannot start ends here, with status 1 rather
    // than the 2 of a bad command line.
    std::fprintf(stderr, "talvex-gige-camera: %s\n", e.what());
    return 1;
  }
  return 0;
}
