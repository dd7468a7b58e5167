#pragma once

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "dc1394sim/CJournal.h"
#include "dc1394sim/CSequenceImages.h"

// The device's descriptor while it is open, -1 once closed, kJamaisOuvert before its first opening:
// read by the C library's entry points before they build the device.
constexpr int kJamaisOuvert = -2;
extern std::atomic<int> gDescripteur;

// The virtual V4L2 capture device behind one node (see include/v4l2sim/PeripheriqueV4L2.h).
// Every entry point is called with the C library's own functions reachable, and takes the lock.
class CPeripheriqueVirtuel
{
public:
  static CPeripheriqueVirtuel& Instance();

  // The descriptor for the node, or -1 with errno.
  int Ouvrir(int drapeaux);
  int Fermer(int fd);
  int Commander(int fd, unsigned long requete, void* argument);
  // MAP_FAILED with errno when the request is no buffer's.
  void* Projeter(int fd, size_t longueur, int protection, long decalage);
  // True when the address was one of the buffers' mappings (then unmapped).
  bool Deprojeter(void* adresse, size_t longueur, int& resultat);
  void EcrireRapport();

private:
  struct CTampon
  {
    unsigned char* memoire = nullptr;
    size_t longueur = 0;
    int projections = 0;
    enum class CEtat
    {
      Libre,  // with the program
      EnFile, // queued, waiting for a frame
      Rempli  // filled, waiting for a dequeue
    } etat = CEtat::Libre;
    bool erreur = false;
    unsigned sequence = 0;
    long image = 0;
    double arrivee = 0;
    size_t utilises = 0;
  };

  CPeripheriqueVirtuel();
  // Written to standard error at once ("v4l2sim: misuse: ...") and listed in the report.
  void SignalerAbus(const std::string& abus);
  int Refuser(int erreur, const std::string& abus);
  int DemanderTampons(unsigned& nombre);
  void LibererTampons();
  void Produire();
  void RemplirTampon(CTampon& tampon, const dc1394sim::CImageGrise& image);
  void ArreterFlux();
  double PeriodeS() const;
  size_t TailleImage() const;

  std::mutex mMutex;
  std::condition_variable mRemplis;
  dc1394sim::CJournal mJournal; // notes, arrivals, drops and frames delivered
  std::vector<std::string> mAbus;
  dc1394sim::CSequenceImages mFilm;

  // Settings.
  std::string mNoeud;
  std::string mPilote;
  std::string mCarte;
  std::string mRapport;
  bool mBoucler = true;
  std::vector<unsigned> mFormats;
  std::vector<double> mCadences;
  double mCadenceImposee = 0;
  long mTramesMax = -1;
  long mErreurChaque = 0;
  bool mPanneOuverture = false;
  bool mPanneCapture = false;
  bool mPanneCadence = false;

  // State.
  dc1394sim::CImageGrise mPremiere;
  long mNombreImages = 0;
  int mFd = -1;
  bool mBloquant = false;
  unsigned mFormat = 0;
  double mCadence = 30;
  std::vector<CTampon> mTampons;
  std::deque<size_t> mFile;  // queued, oldest first
  std::deque<size_t> mPrets; // filled, oldest first
  bool mFlux = false;
  bool mArretProducteur = false;
  std::thread mProducteur;
  long mArrivees = 0;
  unsigned mSequence = 0;
};
