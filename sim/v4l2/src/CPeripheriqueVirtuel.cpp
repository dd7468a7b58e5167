/*
 * Simulates a V4L2 capture device in memory: it answers the ioctl, mmap, munmap and close calls
 * handed to it and plays footage as camera frames. A producer thread runs between stream on and
 * stream off; at each frame period it takes the oldest index in mFile, fills that buffer and moves
 * the index to mPrets, from which a dequeue hands it to the program. One mutex guards the shared
 * state, and the eventfd's counter is raised for each filled buffer so that poll sees it.
 * Functions that join the producer or write the report take the mutex themselves, so callers must
 * release it first.
 */
#include "CPeripheriqueVirtuel.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/eventfd.h>
#include <sys/mman.h>
#include <unistd.h>

#include "Libc.h"

namespace
{
const char* const kFilmParDefaut = "/usr/share/visp-images-data/ViSP-images/mire-2/image.%04d.pgm";
// The offset of buffer i in the node's mmap space, as drivers give them: one page apart at least.
const long kPasDecalage = 1L << 24;
// With at most 32 buffers the largest offset is 31 * 2^24 = 520093696, which fits the 32-bit
// offset field of v4l2_buffer.
const unsigned kTamponsMax = 32;

// Seconds on the monotonic clock, so changes to the wall clock do not disturb them. Arrival and
// dequeue times both come from here and can be subtracted from each other.
double Maintenant()
{
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A variable set to an empty string counts as unset and gives the default.
std::string Lire(const char* nom, const char* defaut)
{
  const char* valeur = std::getenv(nom);
  return valeur != nullptr && *valeur != '\0' ? valeur : defaut;
}

void Avertir(const std::string& texte)
{
  const std::string ligne = "v4l2sim: " + texte + "\n";
  std::fwrite(ligne.data(), 1, ligne.size(), stderr);
  std::fflush(stderr);
}

std::vector<std::string> Decouper(const std::string& texte)
{
  std::vector<std::string> mots;
  std::stringstream flux(texte);
  // Empty items are dropped, so "GREY,,YUYV" gives two words and an empty text gives none.
  for (std::string mot; std::getline(flux, mot, ',');) {
    if (!mot.empty()) {
      mots.push_back(mot);
    }
  }
  return mots;
}

// The whole text must be the number: "30fps" fails because strtod stops at the f. errno is cleared
// first because strtod sets it only on a range error, and isfinite turns away "inf" and "nan",
// which strtod accepts.
bool LireNombre(const std::string& texte, double& valeur)
{
  char* fin = nullptr;
  errno = 0;
  valeur = std::strtod(texte.c_str(), &fin);
  return errno == 0 && fin != texte.c_str() && *fin == '\0' && std::isfinite(valeur);
}

double LireCadence(const char* nom, const std::string& texte, double defaut)
{
  double valeur = 0;
  if (!LireNombre(texte, valeur) || valeur <= 0 || valeur > 1000) {
    Avertir(std::string(nom) + "=\"" + texte + "\" is not a frame rate; using the default");
    return defaut;
  }
  return valeur;
}

// Parsed as a double, so "1e3" gives 1000 while "2.5" and "-4" are reported and replaced. A
// negative result can therefore only be the caller's default, which lets -1 stand for "no limit".
// The bound of 1e9 keeps the cast within a 32-bit long.
long LireEntier(const char* nom, long defaut)
{
  const char* texte = std::getenv(nom);
  if (texte == nullptr || *texte == '\0') {
    return defaut;
  }
  double valeur = 0;
  if (!LireNombre(texte, valeur) || valeur < 0 || valeur != std::floor(valeur) || valeur > 1e9) {
    Avertir(std::string(nom) + "=\"" + texte + "\" is not a whole number; using the default");
    return defaut;
  }
  return static_cast<long>(valeur);
}

// Returns 0 for an unknown name, which callers treat as "not a format". The comparison is
// case-sensitive.
unsigned LireFormat(const std::string& nom)
{
  if (nom == "GREY") {
    return V4L2_PIX_FMT_GREY;
  }
  if (nom == "YUYV") {
    return V4L2_PIX_FMT_YUYV;
  }
  return 0;
}

const char* NommerRequete(unsigned long requete)
{
  switch (requete) {
  case VIDIOC_QUERYCAP:
    return "VIDIOC_QUERYCAP";
  case VIDIOC_G_FMT:
    return "VIDIOC_G_FMT";
  case VIDIOC_S_FMT:
    return "VIDIOC_S_FMT";
  case VIDIOC_TRY_FMT:
    return "VIDIOC_TRY_FMT";
  case VIDIOC_G_PARM:
    return "VIDIOC_G_PARM";
  case VIDIOC_S_PARM:
    return "VIDIOC_S_PARM";
  case VIDIOC_REQBUFS:
    return "VIDIOC_REQBUFS";
  case VIDIOC_QUERYBUF:
    return "VIDIOC_QUERYBUF";
  case VIDIOC_QBUF:
    return "VIDIOC_QBUF";
  case VIDIOC_DQBUF:
    return "VIDIOC_DQBUF";
  case VIDIOC_STREAMON:
    return "VIDIOC_STREAMON";
  case VIDIOC_STREAMOFF:
    return "VIDIOC_STREAMOFF";
  default:
    return "an ioctl";
  }
}

// A plain function because atexit accepts no object; it reaches the device through Instance.
void EcrireALaSortie()
{
  CPeripheriqueVirtuel::Instance().EcrireRapport();
}
} // namespace

// Atomic because the C library's entry points read it without the device's lock; Ouvrir and Fermer
// store to it while holding the lock.
std::atomic<int> gDescripteur{kJamaisOuvert};

CPeripheriqueVirtuel& CPeripheriqueVirtuel::Instance()
{
  // Never destroyed: the C library's calls may reach it until the very end of the process.
  static CPeripheriqueVirtuel* instance = new CPeripheriqueVirtuel();
  return *instance;
}

// Reads the settings once, when Instance first builds the device; later changes to the environment
// have no effect on them. A bad setting never prevents construction: it is reported and a default
// takes its place.
CPeripheriqueVirtuel::CPeripheriqueVirtuel() : mFilm(Lire("V4L2SIM_FOOTAGE", kFilmParDefaut))
{
  mNoeud = Lire("V4L2SIM_DEVICE", "/dev/video0");
  mPilote = Lire("V4L2SIM_DRIVER", "v4l2sim");
  mCarte = Lire("V4L2SIM_CARD", "Virtual camera");
  mRapport = Lire("V4L2SIM_REPORT", "");
  const std::string fin = Lire("V4L2SIM_FOOTAGE_END", "loop");
  if (fin != "loop" && fin != "stop") {
    Avertir("V4L2SIM_FOOTAGE_END=\"" + fin + "\" is neither loop nor stop; using loop");
  }
  mBoucler = fin != "stop";
  for (const std::string& nom : Decouper(Lire("V4L2SIM_FORMATS", "GREY,YUYV"))) {
    const unsigned format = LireFormat(nom);
    if (format == 0) {
      Avertir("V4L2SIM_FORMATS: unknown format " + nom + " (GREY or YUYV); left out");
    } else {
      mFormats.push_back(format);
    }
  }
  // If no listed format is usable, both are offered, so mFormats is never empty and front() below
  // is valid.
  if (mFormats.empty()) {
    mFormats = {V4L2_PIX_FMT_GREY, V4L2_PIX_FMT_YUYV};
  }
  mFormat = LireFormat(Lire("V4L2SIM_FORMAT", "GREY"));
  // An unknown name gives format 0, which is never in the list, so it ends up here along with
  // known formats that are not offered.
  if (std::find(mFormats.begin(), mFormats.end(), mFormat) == mFormats.end()) {
    Avertir("V4L2SIM_FORMAT is not among the formats offered; using the first offered");
    mFormat = mFormats.front();
  }
  for (const std::string& texte : Decouper(Lire("V4L2SIM_RATES", "7.5,15,30"))) {
    mCadences.push_back(LireCadence("V4L2SIM_RATES", texte, 30));
  }
  mCadence = LireCadence("V4L2SIM_RATE", Lire("V4L2SIM_RATE", "30"), 30);
  if (std::getenv("V4L2SIM_PACE") != nullptr) {
    // An unusable pace gives 0, which PeriodeS reads as "no pace imposed".
    mCadenceImposee = LireCadence("V4L2SIM_PACE", Lire("V4L2SIM_PACE", "30"), 0);
  }
  mTramesMax = LireEntier("V4L2SIM_FRAMES", -1);
  mErreurChaque = LireEntier("V4L2SIM_ERROR_EVERY", 0);
  for (const std::string& panne : Decouper(Lire("V4L2SIM_FAULTS", ""))) {
    if (panne == "open") {
      mPanneOuverture = true;
    } else if (panne == "capture") {
      mPanneCapture = true;
    } else if (panne == "parm") {
      mPanneCadence = true;
    } else {
      Avertir("V4L2SIM_FAULTS: unknown fault " + panne + " (open, capture, parm); left out");
    }
  }
  // The first image sets the width and height the device announces, and it is kept to stand in for
  // images that cannot be read later.
  if (auto premiere = mFilm.LireImage(0)) {
    mPremiere = std::move(*premiere);
    mNombreImages = mFilm.CompterImages();
  } else {
    Avertir("cannot read the footage's first image; the device gives black frames of 320x240");
    mPremiere.largeur = 320;
    mPremiere.hauteur = 240;
    mPremiere.pixels.assign(320 * 240, 0);
    mNombreImages = 1;
  }
  std::atexit(EcrireALaSortie);
}

void CPeripheriqueVirtuel::SignalerAbus(const std::string& abus)
{
  Avertir("misuse: " + abus);
  mAbus.push_back(abus);
}

// Gives the failing calls their common ending: -1 with errno set. errno is set last because
// writing the message may change it. The caller must hold the lock, since the misuse is added to
// mAbus; an empty text fails the call without recording a misuse.
int CPeripheriqueVirtuel::Refuser(int erreur, const std::string& abus)
{
  if (!abus.empty()) {
    SignalerAbus(abus);
  }
  errno = erreur;
  return -1;
}

int CPeripheriqueVirtuel::Ouvrir(int drapeaux)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  if (mPanneOuverture) {
    errno = ENOENT;
    return -1;
  }
  if (mFd >= 0) {
    // One program at a time, as a capture device that is streaming answers.
    errno = EBUSY;
    return -1;
  }
  // Semaphore mode makes each read take exactly 1 from the counter, so one read matches one
  // dequeued buffer. The descriptor is non-blocking even if the program asked for a blocking one:
  // ArreterFlux reads until the counter is empty and would otherwise hang there. Blocking dequeues
  // wait on mRemplis instead, according to mBloquant.
  mFd = eventfd(0, EFD_NONBLOCK | EFD_SEMAPHORE | EFD_CLOEXEC);
  if (mFd < 0) {
    return -1;
  }
  mBloquant = (drapeaux & O_NONBLOCK) == 0;
  gDescripteur.store(mFd);
  mJournal.Noter("opened " + mNoeud);
  return mFd;
}

// Stops a running stream, releases the buffers if none is mapped, then closes the eventfd. The
// order matters: ArreterFlux still reads mFd, so mFd is cleared only after it.
int CPeripheriqueVirtuel::Fermer(int fd)
{
  std::unique_lock<std::mutex> verrou(mMutex);
  if (fd != mFd) {
    return Refuser(EBADF, "close of a descriptor that is not the device's");
  }
  if (mFlux) {
    SignalerAbus("device closed while streaming");
    // ArreterFlux takes the lock itself and waits for a thread that needs it, so calling it with
    // the lock held would deadlock.
    verrou.unlock();
    ArreterFlux();
    verrou.lock();
  }
  size_t projetes = 0;
  for (const CTampon& t : mTampons) {
    projetes += t.projections > 0 ? 1 : 0;
  }
  // Buffers that are still mapped are kept, so the program's pointers stay valid after the close
  // and a later munmap still finds its buffer in Deprojeter.
  if (projetes > 0) {
    SignalerAbus("device closed with " + std::to_string(projetes) + " buffers still mapped");
  } else {
    LibererTampons();
  }
  mFd = -1;
  gDescripteur.store(-1);
  verrou.unlock();
  EcrireRapport();
  // The real close comes last. Once it returns, the system may give the same number to another
  // file, and by then gDescripteur no longer claims it.
  return libc::Fermer(fd);
}

// Bytes in one frame of the current format: 640x480 gives 307200 in GREY and 614400 in YUYV.
size_t CPeripheriqueVirtuel::TailleImage() const
{
  const size_t octets = mFormat == V4L2_PIX_FMT_YUYV ? 2 : 1;
  return static_cast<size_t>(mPremiere.largeur) * mPremiere.hauteur * octets;
}

// Seconds between frames; 7.5 frames per second gives about 0.133. An imposed pace wins over the
// rate the program set.
double CPeripheriqueVirtuel::PeriodeS() const
{
  return 1.0 / (mCadenceImposee > 0 ? mCadenceImposee : mCadence);
}

void CPeripheriqueVirtuel::LibererTampons()
{
  for (CTampon& t : mTampons) {
    // Goes through libc::Deprojeter because callers hold the lock: the interposed munmap would
    // call back into this object and try to take it again.
    libc::Deprojeter(t.memoire, t.longueur);
  }
  mTampons.clear();
  mFile.clear();
  mPrets.clear();
}

// Replaces the whole set of buffers. On return nombre holds the count granted, at most 32; a
// request for 0 just frees the old set. If one allocation fails, those already made are released
// and the device is left with none.
int CPeripheriqueVirtuel::DemanderTampons(unsigned& nombre)
{
  for (const CTampon& t : mTampons) {
    if (t.projections > 0) {
      return Refuser(EBUSY, "VIDIOC_REQBUFS while buffers are mapped");
    }
  }
  LibererTampons();
  nombre = std::min(nombre, kTamponsMax);
  const long page = sysconf(_SC_PAGESIZE);
  for (unsigned i = 0; i < nombre; ++i) {
    CTampon t;
    // Rounded up to whole pages, as mmap works in pages: with 4096-byte pages, a 320x240 GREY
    // frame of 76800 bytes takes 19 pages, 77824 bytes. The program must pass this length to mmap
    // and munmap, not the frame size.
    t.longueur =
      (TailleImage() + static_cast<size_t>(page) - 1) / static_cast<size_t>(page) * static_cast<size_t>(page);
    void* memoire = libc::Projeter(nullptr, t.longueur, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (memoire == MAP_FAILED) {
      LibererTampons();
      errno = ENOMEM;
      return -1;
    }
    t.memoire = static_cast<unsigned char*>(memoire);
    mTampons.push_back(t);
  }
  return 0;
}

void CPeripheriqueVirtuel::RemplirTampon(CTampon& tampon, const dc1394sim::CImageGrise& image)
{
  const size_t n = static_cast<size_t>(image.largeur) * image.hauteur;
  // YUYV puts one luma byte and one chroma byte per pixel: pixel i goes to byte 2i, and 128 at
  // 2i+1 is neutral chroma, so the picture stays grey.
  if (mFormat == V4L2_PIX_FMT_YUYV) {
    for (size_t i = 0; i < n; ++i) {
      tampon.memoire[2 * i] = image.pixels[i];
      tampon.memoire[2 * i + 1] = 128;
    }
  } else {
    std::memcpy(tampon.memoire, image.pixels.data(), n);
  }
  tampon.utilises = TailleImage();
}

// Body of the producer thread. It holds the lock except while it waits for the next deadline and
// while it reads an image, so program calls get in at those moments.
void CPeripheriqueVirtuel::Produire()
{
  std::unique_lock<std::mutex> verrou(mMutex);
  auto prochaine = std::chrono::steady_clock::now();
  while (!mArretProducteur) {
    // Deadlines are added up from the start rather than measured from now, so small delays do not
    // accumulate. After a slow turn, the next waits end at once until the schedule is caught up.
    // The period is computed again each turn, so a rate set while streaming applies from the next
    // frame.
    prochaine +=
      std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(PeriodeS()));
    // Queuing a buffer also notifies mRemplis; the predicate sends the thread back to waiting
    // until the deadline unless a stop was asked for.
    mRemplis.wait_until(verrou, prochaine, [this] { return mArretProducteur; });
    if (mArretProducteur) {
      break;
    }
    const bool epuise = !mBoucler && mArrivees >= mNombreImages;
    if ((mTramesMax >= 0 && mArrivees >= mTramesMax) || epuise) {
      continue; // the device delivers nothing more
    }
    // mArrivees is not reset at stream on, so a restarted stream carries on through the footage.
    // With 100 images, the arrival that finds mArrivees at 100 shows image 0 again when looping.
    const long image = mBoucler ? mArrivees % mNombreImages : mArrivees;
    ++mArrivees;
    mJournal.Arrivee();
    // The arrival is counted before this test, so a dropped frame still uses up its footage image
    // and counts towards the V4L2SIM_FRAMES limit.
    if (mFile.empty()) {
      mJournal.Perdue();
      continue;
    }
    CTampon& tampon = mTampons[mFile.front()];
    const size_t indice = mFile.front();
    mFile.pop_front();
    // The file is read without the lock so that the program's calls are not held up by it. The
    // stream may be stopped in that time, which is why the stop flag and the buffer's state are
    // checked again afterwards.
    verrou.unlock();
    const auto lue = mFilm.LireImage(image);
    verrou.lock();
    if (mArretProducteur || tampon.etat != CTampon::CEtat::EnFile) {
      continue; // the stream stopped meanwhile: the buffer went back to the program
    }
    RemplirTampon(tampon, lue ? *lue : mPremiere);
    tampon.etat = CTampon::CEtat::Rempli;
    // Counts arrivals, dropped ones included: with a setting of 3, arrivals 3, 6 and 9 are flagged
    // if a buffer was there to take them.
    tampon.erreur = mErreurChaque > 0 && mArrivees % mErreurChaque == 0;
    tampon.sequence = mSequence++;
    tampon.image = image;
    tampon.arrivee = Maintenant();
    // The index and the counter are raised under the same lock, which keeps the eventfd readable
    // exactly while mPrets has entries, as long as the write succeeds.
    mPrets.push_back(indice);
    const uint64_t un = 1;
    if (write(mFd, &un, sizeof un) != sizeof un) {
      mJournal.Noter("the descriptor's counter could not be raised");
    }
    mRemplis.notify_all();
  }
}

// Stops the producer and gives all buffers back to the program. Call it without the lock: it takes
// it twice, and between the two it joins a thread that needs it to finish.
void CPeripheriqueVirtuel::ArreterFlux()
{
  std::thread producteur;
  {
    std::lock_guard<std::mutex> verrou(mMutex);
    mArretProducteur = true;
    mRemplis.notify_all();
    // Moving the thread out leaves mProducteur empty, so a later stream on can assign a new one;
    // assigning over a joinable std::thread would end the process.
    producteur = std::move(mProducteur);
  }
  if (producteur.joinable()) {
    producteur.join();
  }
  std::lock_guard<std::mutex> verrou(mMutex);
  mFlux = false;
  for (CTampon& t : mTampons) {
    t.etat = CTampon::CEtat::Libre;
  }
  mFile.clear();
  mPrets.clear();
  uint64_t compte = 0;
  // Empties the counter one unit per read until the non-blocking read fails, so poll does not
  // report frames that were just discarded.
  while (read(mFd, &compte, sizeof compte) == sizeof compte) {
  }
}

// Answers one ioctl under the lock, filling the program's structure in place. It returns 0, or -1
// with errno.
int CPeripheriqueVirtuel::Commander(int fd, unsigned long requete, void* argument)
{
  std::unique_lock<std::mutex> verrou(mMutex);
  // The entry point compared the descriptor without the lock, so another thread may have closed
  // the device since; this is the check that counts.
  if (fd != mFd) {
    return Refuser(EBADF, std::string(NommerRequete(requete)) + " on a closed descriptor");
  }
  if (argument == nullptr) {
    return Refuser(EFAULT, std::string(NommerRequete(requete)) + " without its argument");
  }
  switch (requete) {
  case VIDIOC_QUERYCAP: {
    auto* cap = static_cast<v4l2_capability*>(argument);
    std::memset(cap, 0, sizeof *cap);
    std::snprintf(reinterpret_cast<char*>(cap->driver), sizeof cap->driver, "%s", mPilote.c_str());
    std::snprintf(reinterpret_cast<char*>(cap->card), sizeof cap->card, "%s", mCarte.c_str());
    std::snprintf(reinterpret_cast<char*>(cap->bus_info), sizeof cap->bus_info, "platform:v4l2sim");
    cap->version = (6U << 16) | (1U << 8); // as a 6.1 kernel
    // The capture fault makes the node announce itself as an output device, so a program that
    // checks capabilities finds no capture there.
    cap->device_caps =
      mPanneCapture ? V4L2_CAP_VIDEO_OUTPUT | V4L2_CAP_STREAMING : V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    cap->capabilities = cap->device_caps | V4L2_CAP_DEVICE_CAPS;
    return 0;
  }
  case VIDIOC_G_FMT:
  case VIDIOC_S_FMT:
  case VIDIOC_TRY_FMT: {
    auto* f = static_cast<v4l2_format*>(argument);
    if (f->type != V4L2_BUF_TYPE_VIDEO_CAPTURE || mPanneCapture) {
      return Refuser(EINVAL, std::string(NommerRequete(requete)) + " for a buffer type other than video capture");
    }
    if (requete != VIDIOC_G_FMT) {
      // Buffer lengths were computed from the format in force when they were requested, so the
      // format may change only while no buffers exist.
      if (requete == VIDIOC_S_FMT && (mFlux || !mTampons.empty())) {
        return Refuser(EBUSY, "VIDIOC_S_FMT while buffers are requested or streaming");
      }
      const unsigned demande = f->fmt.pix.pixelformat;
      const bool offert = std::find(mFormats.begin(), mFormats.end(), demande) != mFormats.end();
      // Only S_FMT changes the device's format; TRY_FMT just reports what would be given. An
      // unknown format does not fail: the current one is returned, and the program has to read
      // back what it got.
      if (requete == VIDIOC_S_FMT && offert) {
        mFormat = demande;
      }
      f->fmt.pix.pixelformat = offert ? demande : mFormat;
    } else {
      f->fmt.pix.pixelformat = mFormat;
    }
    const unsigned format = f->fmt.pix.pixelformat;
    f->fmt.pix.width = mPremiere.largeur;
    f->fmt.pix.height = mPremiere.hauteur;
    f->fmt.pix.field = V4L2_FIELD_NONE;
    // Size fields follow the format being returned, not always the current one. For 640x480 YUYV a
    // line is 1280 bytes and the image 614400; the width and height the program asked for are
    // ignored.
    f->fmt.pix.bytesperline = mPremiere.largeur * (format == V4L2_PIX_FMT_YUYV ? 2 : 1);
    f->fmt.pix.sizeimage = f->fmt.pix.bytesperline * mPremiere.hauteur;
    f->fmt.pix.colorspace = V4L2_COLORSPACE_SRGB;
    return 0;
  }
  case VIDIOC_G_PARM:
  case VIDIOC_S_PARM: {
    auto* p = static_cast<v4l2_streamparm*>(argument);
    if (p->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
      return Refuser(EINVAL, std::string(NommerRequete(requete)) + " for a buffer type other than video capture");
    }
    // With this fault, setting the rate fails with ENOTTY, while reading it succeeds but returns
    // zeros, without V4L2_CAP_TIMEPERFRAME.
    if (mPanneCadence) {
      if (requete == VIDIOC_S_PARM) {
        errno = ENOTTY;
        return -1;
      }
      std::memset(&p->parm.capture, 0, sizeof p->parm.capture);
      return 0;
    }
    if (requete == VIDIOC_S_PARM) {
      const v4l2_fract& t = p->parm.capture.timeperframe;
      if (t.numerator != 0 && t.denominator != 0) {
        // The structure holds a time per frame, so the rate is its inverse: 1/20 s asks for 20.
        // Among 7.5, 15 and 30 the distances are 12.5, 5 and 10, so 15 is chosen. On a tie, such
        // as 22.5, the rate listed first wins. A zero in either term leaves the rate as it was.
        const double demandee = static_cast<double>(t.denominator) / t.numerator;
        mCadence = *std::min_element(mCadences.begin(), mCadences.end(), [demandee](double a, double b) {
          return std::fabs(a - demandee) < std::fabs(b - demandee);
        });
      }
    }
    // t above refers into this same structure, so the request must be read before it is wiped.
    std::memset(&p->parm.capture, 0, sizeof p->parm.capture);
    p->parm.capture.capability = V4L2_CAP_TIMEPERFRAME;
    p->parm.capture.timeperframe.numerator = 1000;
    // Scaled by 1000 to keep fractional rates in whole numbers: 7.5 is returned as 1000/7500 s.
    p->parm.capture.timeperframe.denominator = static_cast<unsigned>(std::lround(mCadence * 1000));
    p->parm.capture.readbuffers = 0;
    return 0;
  }
  case VIDIOC_REQBUFS: {
    auto* r = static_cast<v4l2_requestbuffers*>(argument);
    if (r->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
      return Refuser(EINVAL, "VIDIOC_REQBUFS for a buffer type other than video capture");
    }
    if (r->memory != V4L2_MEMORY_MMAP) {
      return Refuser(EINVAL, "VIDIOC_REQBUFS for memory other than mmap");
    }
    if (mFlux) {
      return Refuser(EBUSY, "VIDIOC_REQBUFS while streaming");
    }
    unsigned nombre = r->count;
    if (DemanderTampons(nombre) != 0) {
      return -1;
    }
    r->count = nombre;
    r->capabilities = V4L2_BUF_CAP_SUPPORTS_MMAP;
    return 0;
  }
  case VIDIOC_QUERYBUF:
  case VIDIOC_QBUF:
  case VIDIOC_DQBUF: {
    auto* b = static_cast<v4l2_buffer*>(argument);
    const char* nom = NommerRequete(requete);
    if (b->type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
      return Refuser(EINVAL, std::string(nom) + " for a buffer type other than video capture");
    }
    if (b->memory != V4L2_MEMORY_MMAP) {
      return Refuser(EINVAL, std::string(nom) + " for memory other than mmap");
    }
    if (requete == VIDIOC_DQBUF) {
      if (!mFlux) {
        return Refuser(EINVAL, "VIDIOC_DQBUF while not streaming");
      }
      if (mPrets.empty() && (!mBloquant || mFile.empty())) {
        if (mFile.empty()) {
          return Refuser(EINVAL, "VIDIOC_DQBUF with no buffer queued: it would wait forever");
        }
        // A buffer is queued but not yet filled, so this is the ordinary "try again" of a
        // non-blocking descriptor, not a misuse.
        errno = EAGAIN;
        return -1;
      }
      mRemplis.wait(verrou, [this] { return !mPrets.empty() || !mFlux || mFile.empty(); });
      if (mPrets.empty()) {
        return Refuser(EINVAL, "VIDIOC_DQBUF with no buffer queued: it would wait forever");
      }
      const size_t indice = mPrets.front();
      mPrets.pop_front();
      uint64_t un = 0;
      // Takes back the unit Produire added for this buffer, so the descriptor stays readable only
      // if other filled buffers remain.
      if (read(mFd, &un, sizeof un) != sizeof un) {
        mJournal.Noter("the descriptor's counter was not raised for a filled buffer");
      }
      CTampon& t = mTampons[indice];
      // The buffer belongs to the program from here on, and the producer will not write to it
      // until it is queued again.
      t.etat = CTampon::CEtat::Libre;
      b->index = static_cast<unsigned>(indice);
      b->bytesused = static_cast<unsigned>(t.utilises);
      b->flags = V4L2_BUF_FLAG_MAPPED | V4L2_BUF_FLAG_DONE | (t.erreur ? V4L2_BUF_FLAG_ERROR : 0u);
      b->field = V4L2_FIELD_NONE;
      b->sequence = t.sequence;
      b->length = static_cast<unsigned>(t.longueur);
      b->m.offset = static_cast<unsigned>(indice * kPasDecalage);
      const double arrivee = t.arrivee;
      // Splits seconds into the two fields: 12.25 becomes 12 s and 250000 us.
      b->timestamp.tv_sec = static_cast<long>(arrivee);
      b->timestamp.tv_usec = static_cast<long>((arrivee - std::floor(arrivee)) * 1e6);
      // A flagged frame goes into the journal as a note instead of a delivery.
      if (t.erreur) {
        mJournal.Noter("frame of footage image " + std::to_string(t.image) + " delivered flagged as an error");
      } else {
        mJournal.NoterLivraison(t.image, arrivee, Maintenant());
      }
      return 0;
    }
    if (b->index >= mTampons.size()) {
      return Refuser(EINVAL, std::string(nom) + " of buffer " + std::to_string(b->index) + ": only " +
                               std::to_string(mTampons.size()) + " requested");
    }
    CTampon& t = mTampons[b->index];
    if (requete == VIDIOC_QBUF) {
      // Refuses a buffer that is waiting for a frame, and also one that is filled but not yet
      // dequeued. Queuing before stream on is accepted.
      if (t.etat != CTampon::CEtat::Libre) {
        return Refuser(EINVAL, "VIDIOC_QBUF of buffer " + std::to_string(b->index) + " already queued");
      }
      t.etat = CTampon::CEtat::EnFile;
      mFile.push_back(b->index);
      mRemplis.notify_all();
    }
    b->length = static_cast<unsigned>(t.longueur);
    // This offset is the key the program passes to mmap, where Projeter turns it back into the
    // index.
    b->m.offset = static_cast<unsigned>(b->index * kPasDecalage);
    b->flags = (t.projections > 0 ? V4L2_BUF_FLAG_MAPPED : 0u) |
               (t.etat == CTampon::CEtat::EnFile ? V4L2_BUF_FLAG_QUEUED : 0u) |
               (t.etat == CTampon::CEtat::Rempli ? V4L2_BUF_FLAG_DONE : 0u);
    b->bytesused = t.etat == CTampon::CEtat::Rempli ? static_cast<unsigned>(t.utilises) : 0u;
    return 0;
  }
  case VIDIOC_STREAMON:
  case VIDIOC_STREAMOFF: {
    const int type = *static_cast<int*>(argument);
    if (type != V4L2_BUF_TYPE_VIDEO_CAPTURE) {
      return Refuser(EINVAL, std::string(NommerRequete(requete)) + " for a buffer type other than video capture");
    }
    if (requete == VIDIOC_STREAMON) {
      if (mTampons.empty()) {
        return Refuser(EINVAL, "VIDIOC_STREAMON without buffers");
      }
      // A second stream on succeeds without effect, so there is never more than one producer.
      if (!mFlux) {
        mFlux = true;
        // Must be cleared before the thread starts, as the previous stop left it true and Produire
        // would end at once.
        mArretProducteur = false;
        mProducteur = std::thread([this] { Produire(); });
        mJournal.Noter("stream on at " + std::to_string(mCadence) + " frames per second");
      }
    } else if (mFlux) {
      verrou.unlock();
      ArreterFlux();
      verrou.lock();
      mJournal.Noter("stream off");
    } else {
      // Buffers can be queued without a stream; stream off still hands them back, so they can be
      // queued again without being refused.
      for (CTampon& t : mTampons) {
        t.etat = CTampon::CEtat::Libre;
      }
      mFile.clear();
    }
    // EcrireRapport takes the same non-recursive lock.
    verrou.unlock();
    EcrireRapport();
    return 0;
  }
  default:
    // Unanswered requests are noted in the journal, not counted as misuse, since programs may
    // probe for features a driver lacks.
    mJournal.Noter(std::string("ioctl ") + std::to_string(requete) + " not answered (ENOTTY)");
    errno = ENOTTY;
    return -1;
  }
}

// Maps nothing new: it finds the buffer from the offset and returns its existing memory. Mapping a
// buffer twice gives the same address and a count of 2.
void* CPeripheriqueVirtuel::Projeter(int fd, size_t longueur, int protection, long decalage)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  (void)protection;
  if (fd != mFd) {
    Refuser(EBADF, "mmap of a closed descriptor");
    return MAP_FAILED;
  }
  // Offset 33554432 divided by 2^24 gives buffer 2. An offset that is not an exact multiple is
  // turned away below, as is a length other than the buffer's own.
  const long indice = decalage / kPasDecalage;
  if (decalage % kPasDecalage != 0 || indice < 0 || static_cast<size_t>(indice) >= mTampons.size() ||
      longueur != mTampons[static_cast<size_t>(indice)].longueur) {
    Refuser(EINVAL,
            "mmap of offset " + std::to_string(decalage) + " and length " + std::to_string(longueur) + ": no buffer's");
    return MAP_FAILED;
  }
  CTampon& t = mTampons[static_cast<size_t>(indice)];
  ++t.projections;
  return t.memoire;
}

// Only lowers the mapping count; the memory itself is released by LibererTampons. False means the
// address is not the start of a buffer, and the caller then passes the munmap on to the system.
// True means the call was dealt with here, with success or failure in resultat.
bool CPeripheriqueVirtuel::Deprojeter(void* adresse, size_t longueur, int& resultat)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  for (CTampon& t : mTampons) {
    if (t.memoire == adresse) {
      if (longueur != t.longueur || t.projections == 0) {
        Refuser(EINVAL, "munmap of a buffer with another length, or not mapped");
        resultat = -1;
        return true;
      }
      --t.projections;
      resultat = 0;
      return true;
    }
  }
  return false;
}

// Rewrites the whole report each time, so the file holds the latest totals and not a log of
// versions. The text is built under the lock, but the file is written after releasing it, so slow
// storage does not hold up the producer or other calls.
void CPeripheriqueVirtuel::EcrireRapport()
{
  std::string texte;
  {
    std::lock_guard<std::mutex> verrou(mMutex);
    if (mRapport.empty()) {
      return;
    }
    texte = "captures still set up: " + std::to_string(mFlux ? 1 : 0) + "\n" + mJournal.RedigerRapport();
    for (const std::string& abus : mAbus) {
      texte += "misuse: " + abus + "\n";
    }
  }
  std::ofstream(mRapport, std::ios::trunc) << texte;
}
