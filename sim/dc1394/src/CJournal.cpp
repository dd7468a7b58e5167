/*
 * Collects what happened in a run (misuses, notes, deliveries) and turns it into one text report.
 * The methods share one mutex, so several threads may call them, and entries keep the order in
 * which they were added.
 */
#include "dc1394sim/CJournal.h"

#include <cstdio>
#include <sstream>

namespace dc1394sim
{

void CJournal::SignalerAbus(const std::string& texte)
{
  // Written and flushed before the lock is taken, so other threads do not wait on stderr.
  const std::string ligne = "dc1394sim: misuse: " + texte + "\n";
  std::fwrite(ligne.data(), 1, ligne.size(), stderr);
  std::fflush(stderr);
  std::lock_guard<std::mutex> verrou(mMutex);
  mAbus.push_back(texte);
}

void CJournal::Noter(const std::string& texte)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  mNotes.push_back(texte);
}

void CJournal::NoterLivraison(long image, double arrivee, double remise)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  mLivraisons.push_back({image, arrivee, remise});
}

size_t CJournal::CompterAbus() const
{
  std::lock_guard<std::mutex> verrou(mMutex);
  return mAbus.size();
}

std::string CJournal::RedigerRapport() const
{
  // Held for the whole text, so the delivered count matches the frame lines below it.
  std::lock_guard<std::mutex> verrou(mMutex);
  std::ostringstream rapport;
  rapport.precision(6);
  rapport << std::fixed;
  rapport << "frames arrived: " << mArrivees << "\n";
  rapport << "frames delivered: " << mLivraisons.size() << "\n";
  rapport << "frames dropped: " << mPerdues << "\n";
  for (const CLivraison& l : mLivraisons) {
    rapport << "frame: " << l.image << " " << l.arrivee << " " << l.remise << "\n";
  }
  for (const std::string& n : mNotes) {
    rapport << "note: " << n << "\n";
  }
  for (const std::string& a : mAbus) {
    rapport << "misuse: " << a << "\n";
  }
  return rapport.str();
}

} // namespace dc1394sim
