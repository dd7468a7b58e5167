/*
 * Drives a Linux video capture node through V4L2 ioctls and copies its frames out as grey images.
 * Opening settles the pixel format and row layout, then maps the driver's buffers; the rate is set
 * on the open node, and the first grab starts the stream. From then on each buffer circulates: the
 * driver fills it, a grab takes it out, copies its pixels if complete and queues it again.
 * Failures are thrown as ViSP grabber exceptions, and one closing routine undoes whatever opening
 * had reached.
 */
#include "CCameraV4L2.h"

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <visp3/core/vpFrameGrabberException.h>

namespace
{
const double kImagesParSeconde = 7.5;
// In frames per second: a rate from 7.49 to 7.51 passes as 7.5 without a message.
const double kToleranceCadence = 0.01;
const unsigned kTamponsAnneau = 4;

// Appends the system's error text only when errno is not zero. Callers therefore clear errno
// before checks that can fail without a failed call, or a stale error would be reported as the
// cause.
[[noreturn]] void Echouer(vpFrameGrabberException::errorFrameGrabberCodeEnum code, const std::string& quoi)
{
  throw vpFrameGrabberException(code, quoi + (errno != 0 ? std::string(": ") + std::strerror(errno) : ""));
}

std::string Texte(const unsigned char* champ, size_t taille)
{
  // The length is bounded by the field's size, so a field without a terminating zero is not read
  // past its end.
  std::string texte(reinterpret_cast<const char*>(champ), strnlen(reinterpret_cast<const char*>(champ), taille));
  return texte.empty() ? "?" : texte;
}
} // namespace

CCameraV4L2::CCameraV4L2(std::string noeud) : mNoeud(std::move(noeud)) {}

// The count printed covers the object's whole life, as reopening does not reset it.
CCameraV4L2::~CCameraV4L2()
{
  Fermer();
  if (mIncompletes > 0) {
    std::fprintf(stderr, "v4l2: %ld incomplete frames skipped\n", mIncompletes);
    std::fflush(stderr);
  }
}

// Restarts a request interrupted by a signal; any other failure comes back negative, with errno
// left for the caller.
int CCameraV4L2::Commander(unsigned long requete, void* argument) const
{
  int resultat = 0;
  do {
    resultat = ioctl(mFd, requete, argument);
  } while (resultat < 0 && errno == EINTR);
  return resultat;
}

// Does nothing when the node is closed, so it can be called repeatedly. It also cleans up after an
// opening that failed halfway, since it releases only what was recorded.
void CCameraV4L2::Fermer()
{
  if (mFd < 0) {
    return;
  }
  if (mFlux) {
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    Commander(VIDIOC_STREAMOFF, &type);
    mFlux = false;
  }
  for (const CTampon& t : mTampons) {
    munmap(t.memoire, t.longueur);
  }
  // A request for zero buffers frees the driver's ring. It comes after the unmapping because a
  // driver may refuse while buffers are still mapped.
  if (!mTampons.empty()) {
    v4l2_requestbuffers demande{};
    demande.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    demande.memory = V4L2_MEMORY_MMAP;
    demande.count = 0;
    Commander(VIDIOC_REQBUFS, &demande);
  }
  mTampons.clear();
  close(mFd);
  mFd = -1;
}

void CCameraV4L2::Ouvrir(vpImage<unsigned char>& I)
{
  using E = vpFrameGrabberException;
  Fermer();
  errno = 0;
  // Non-blocking, so that taking a buffer when none is ready returns EAGAIN instead of waiting
  // beyond the grab's deadline.
  mFd = open(mNoeud.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
  if (mFd < 0) {
    Echouer(E::initializationError, "No V4L2 device " + mNoeud);
  }
  v4l2_capability cap{};
  if (Commander(VIDIOC_QUERYCAP, &cap) < 0) {
    Echouer(E::initializationError, mNoeud + " is no V4L2 device");
  }
  // A device may have several nodes: device_caps describes this one, capabilities the device as a
  // whole.
  const unsigned capacites = (cap.capabilities & V4L2_CAP_DEVICE_CAPS) != 0 ? cap.device_caps : cap.capabilities;
  errno = 0;
  if ((capacites & V4L2_CAP_VIDEO_CAPTURE) == 0 || (capacites & V4L2_CAP_STREAMING) == 0) {
    Echouer(E::initializationError, mNoeud + " does not capture video by streaming");
  }
  v4l2_format format{};
  format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Commander(VIDIOC_G_FMT, &format) < 0) {
    Echouer(E::initializationError, "No format");
  }
  const unsigned actuel = format.fmt.pix.pixelformat;
  // A device already in a usable format keeps it, with its current frame size.
  if (actuel != V4L2_PIX_FMT_GREY && actuel != V4L2_PIX_FMT_YUYV) {
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_GREY;
    // The driver may accept the request yet substitute another format, so the format it wrote back
    // is checked too.
    if (Commander(VIDIOC_S_FMT, &format) < 0 ||
        (format.fmt.pix.pixelformat != V4L2_PIX_FMT_GREY && format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV)) {
      format.fmt.pix.pixelformat = V4L2_PIX_FMT_YUYV;
      errno = 0;
      if (Commander(VIDIOC_S_FMT, &format) < 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_YUYV) {
        Echouer(E::settingError, "The device gives neither GREY nor YUYV");
      }
    }
  }
  mYuyv = format.fmt.pix.pixelformat == V4L2_PIX_FMT_YUYV;
  mLargeur = format.fmt.pix.width;
  mHauteur = format.fmt.pix.height;
  mOctetsParLigne = format.fmt.pix.bytesperline;
  errno = 0;
  // A row must hold at least its pixels: 640 pixels take 640 bytes in GREY and 1280 in YUYV. The
  // copy in Acquerir relies on this.
  if (mLargeur == 0 || mHauteur == 0 || mOctetsParLigne < mLargeur * (mYuyv ? 2 : 1)) {
    Echouer(E::initializationError, "No frame size");
  }

  v4l2_requestbuffers demande{};
  demande.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  demande.memory = V4L2_MEMORY_MMAP;
  demande.count = kTamponsAnneau;
  if (Commander(VIDIOC_REQBUFS, &demande) < 0 || demande.count == 0) {
    Echouer(E::initializationError, "No buffers");
  }
  // The driver may grant another number than kTamponsAnneau; the count it wrote back is the one
  // used.
  for (unsigned i = 0; i < demande.count; ++i) {
    v4l2_buffer tampon{};
    tampon.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    tampon.memory = V4L2_MEMORY_MMAP;
    tampon.index = i;
    if (Commander(VIDIOC_QUERYBUF, &tampon) < 0) {
      Echouer(E::initializationError, "No buffer " + std::to_string(i));
    }
    void* memoire = mmap(nullptr, tampon.length, PROT_READ | PROT_WRITE, MAP_SHARED, mFd, tampon.m.offset);
    if (memoire == MAP_FAILED) {
      Echouer(E::initializationError, "Buffer " + std::to_string(i) + " cannot be mapped");
    }
    // Recorded as soon as it is mapped, so Fermer can unmap it if a later buffer fails. Its
    // position equals the driver's index, which Acquerir uses to find the pixels.
    mTampons.push_back({memoire, tampon.length});
  }
  mDescription = "v4l2 " + Texte(cap.driver, sizeof cap.driver) + " " + Texte(cap.card, sizeof cap.card) + " " + mNoeud;
  I.resize(mHauteur, mLargeur);
}

void CCameraV4L2::FixerCadenceStandard()
{
  using E = vpFrameGrabberException;
  errno = 0;
  if (mFd < 0) {
    throw E(E::initializationError, "Camera not opened");
  }
  v4l2_streamparm parametres{};
  parametres.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (Commander(VIDIOC_G_PARM, &parametres) < 0 || (parametres.parm.capture.capability & V4L2_CAP_TIMEPERFRAME) == 0) {
    Echouer(E::settingError, "The frame rate cannot be set");
  }
  // V4L2 takes the time per frame, not the rate: 2/15 of a second is 7.5 frames per second.
  parametres.parm.capture.timeperframe.numerator = 2;
  parametres.parm.capture.timeperframe.denominator = 15;
  if (Commander(VIDIOC_S_PARM, &parametres) < 0) {
    Echouer(E::settingError, "Frame rate refused");
  }
  const v4l2_fract& t = parametres.parm.capture.timeperframe;
  // The driver writes back the interval it chose: 1/10 gives 10, which is 2.5 away from 7.5 and is
  // reported. A zero numerator counts as rate 0 rather than dividing by zero.
  const double obtenue = t.numerator == 0 ? 0.0 : static_cast<double>(t.denominator) / t.numerator;
  if (std::fabs(obtenue - kImagesParSeconde) > kToleranceCadence) {
    std::fprintf(stderr, "v4l2: 7.5 frames per second not offered; the nearest: %g frames per second\n", obtenue);
    std::fflush(stderr);
  }
}

void CCameraV4L2::Acquerir(vpImage<unsigned char>& I)
{
  using E = vpFrameGrabberException;
  errno = 0;
  if (mFd < 0) {
    throw E(E::initializationError, "Camera not opened");
  }
  // The first grab after opening hands every buffer to the driver before starting the stream, so
  // it has somewhere to write.
  if (!mFlux) {
    for (unsigned i = 0; i < mTampons.size(); ++i) {
      v4l2_buffer tampon{};
      tampon.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      tampon.memory = V4L2_MEMORY_MMAP;
      tampon.index = i;
      if (Commander(VIDIOC_QBUF, &tampon) < 0) {
        Echouer(E::initializationError, "Buffer " + std::to_string(i) + " cannot be queued");
      }
    }
    int type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (Commander(VIDIOC_STREAMON, &type) < 0) {
      Echouer(E::initializationError, "The stream does not start");
    }
    mFlux = true;
  }
  using Horloge = std::chrono::steady_clock;
  // One deadline for the whole call: interruptions and incomplete frames use up the time left and
  // do not extend it.
  const auto limite = Horloge::now() + std::chrono::milliseconds(kDelaiTrameMs);
  for (;;) {
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(limite - Horloge::now()).count();
    pollfd attente{mFd, POLLIN, 0};
    const int pret = reste > 0 ? poll(&attente, 1, static_cast<int>(reste)) : 0;
    if (pret < 0 && errno == EINTR) {
      continue;
    }
    if (pret <= 0) {
      throw E(E::otherError, "No complete frame in time");
    }
    v4l2_buffer tampon{};
    tampon.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    tampon.memory = V4L2_MEMORY_MMAP;
    if (Commander(VIDIOC_DQBUF, &tampon) < 0) {
      if (errno == EAGAIN) {
        continue;
      }
      Echouer(E::otherError, "No frame");
    }
    // Padding at the end of rows counts: 480 rows of 1280 bytes need 614400 bytes, and a shorter
    // frame is skipped.
    const size_t attendus = static_cast<size_t>(mOctetsParLigne) * mHauteur;
    const bool complete =
      (tampon.flags & V4L2_BUF_FLAG_ERROR) == 0 && tampon.index < mTampons.size() && tampon.bytesused >= attendus;
    if (complete) {
      const auto* pixels = static_cast<const unsigned char*>(mTampons[tampon.index].memoire);
      I.resize(mHauteur, mLargeur);
      for (unsigned v = 0; v < mHauteur; ++v) {
        // Source rows advance by the driver's stride, output rows by the width alone, which drops
        // any padding.
        const unsigned char* ligne = pixels + static_cast<size_t>(v) * mOctetsParLigne;
        unsigned char* sortie = I.bitmap + static_cast<size_t>(v) * mLargeur;
        for (unsigned u = 0; u < mLargeur; ++u) {
          sortie[u] = mYuyv ? ligne[2 * u] : ligne[u]; // YUYV: the luma of each pixel
        }
      }
    } else {
      ++mIncompletes;
    }
    // Incomplete frames go back as well, or the ring would run out of buffers. This follows the
    // copy because the driver may overwrite a buffer once it is queued.
    if (Commander(VIDIOC_QBUF, &tampon) < 0) {
      Echouer(E::otherError, "Buffer cannot be queued again");
    }
    if (complete) {
      return;
    }
  }
}

std::string CCameraV4L2::Decrire() const
{
  return mDescription;
}
