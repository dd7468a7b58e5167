/*
 * Gathers a run's misuses, notes and deliveries under one mutex, and RedigerRapport turns them
 * into text. The lists are capped to bound memory, while counters go on past the caps so that the
 * totals stay right.
 */
#include "dc1394sim/CJournal.h"

#include <cstdio>
#include <sstream>

namespace dc1394sim
{

void CJournal::SignalerAbus(const std::string& texte)
{
  const std::string ligne = "dc1394sim: misuse: " + texte + "\n";
  // Written whole in one call and before the lock, so the line is out even if the program ends
  // right after.
  std::fwrite(ligne.data(), 1, ligne.size(), stderr);
  std::fflush(stderr);
  std::lock_guard<std::mutex> verrou(mMutex);
  if (mAbus.size() < kLignesGardees) {
    mAbus.push_back(texte);
  } else {
    ++mAbusOublies;
  }
}

void CJournal::Noter(const std::string& texte)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  if (mNotes.size() < kLignesGardees) {
    mNotes.push_back(texte);
  } else {
    ++mNotesOubliees;
  }
}

void CJournal::NoterLivraison(long image, double arrivee, double remise)
{
  std::lock_guard<std::mutex> verrou(mMutex);
  // Counted before the cap is tested: "frames delivered" can exceed the number of "frame:" lines.
  ++mLivrees;
  if (mLivraisons.size() < kTramesGardees) {
    mLivraisons.push_back({image, arrivee, remise});
  }
}

size_t CJournal::CompterAbus() const
{
  std::lock_guard<std::mutex> verrou(mMutex);
  return mAbus.size() + static_cast<size_t>(mAbusOublies);
}

std::string CJournal::RedigerRapport() const
{
  std::lock_guard<std::mutex> verrou(mMutex);
  std::ostringstream rapport;
  // With std::fixed this means six decimals: 1.5 is written 1.500000.
  rapport.precision(6);
  rapport << std::fixed;
  rapport << "frames arrived: " << mArrivees << "\n";
  rapport << "frames delivered: " << mLivrees << "\n";
  rapport << "frames dropped: " << mPerdues << "\n";
  for (const CLivraison& l : mLivraisons) {
    rapport << "frame: " << l.image << " " << l.arrivee << " " << l.remise << "\n";
  }
  for (const std::string& n : mNotes) {
    rapport << "note: " << n << "\n";
  }
  if (mNotesOubliees > 0) {
    rapport << "notes not kept: " << mNotesOubliees << "\n";
  }
  for (const std::string& a : mAbus) {
    rapport << "misuse: " << a << "\n";
  }
  if (mAbusOublies > 0) {
    rapport << "misuses not kept: " << mAbusOublies << "\n";
  }
  return rapport.str();
}

} // namespace dc1394sim
