#pragma once

#include <mutex>
#include <string>
#include <vector>

namespace dc1394sim
{

// What the virtual camera saw: every misuse (also written to standard error at once, as
// "dc1394sim: misuse: ..."), notes on what happened, and the frames it delivered and dropped.
class CJournal
{
public:
  void SignalerAbus(const std::string& texte);
  void Noter(const std::string& texte);
  // A frame handed to the program: its footage image, when it reached the ring, when dequeued.
  void NoterLivraison(long image, double arrivee, double remise);
  void Arrivee()
  {
    std::lock_guard<std::mutex> v(mMutex);
    ++mArrivees;
  }
  void Perdue()
  {
    std::lock_guard<std::mutex> v(mMutex);
    ++mPerdues;
  }

  size_t CompterAbus() const;
  // The report, one item a line:
  //   "frames arrived: N", "frames delivered: N", "frames dropped: N",
  //   "frame: <footage image> <arrival s> <dequeue s>" per delivered frame, in order (the first
  //   kTramesGardees only, so that a long run's memory stays bounded; the counts stay exact),
  //   "note: ..." and "misuse: ..." lines (the first kLignesGardees of each, then one line
  //   "notes not kept: N" or "misuses not kept: N").
  std::string RedigerRapport() const;

  static constexpr size_t kTramesGardees = 10000;
  static constexpr size_t kLignesGardees = 1000;

private:
  struct CLivraison
  {
    long image;
    double arrivee;
    double remise;
  };
  mutable std::mutex mMutex;
  std::vector<std::string> mAbus;
  std::vector<std::string> mNotes;
  std::vector<CLivraison> mLivraisons;
  long mArrivees = 0;
  long mPerdues = 0;
  long mLivrees = 0;
  long mAbusOublies = 0;
  long mNotesOubliees = 0;
};

} // namespace dc1394sim
