// The simulated lab's costs: the render time of a frame (640x480, the budget 2 ms, and 1280x960),
// and the age of the pose a frame shows, from the legs' publication of the strokes it uses to the
// program's dequeue of that frame, against the 133 ms period at 7.5 frames per second.
#include <goughkin/CCinematiqueGough.h>
#include <labsim/CRenduScene.h>
#include <labsim/CSegmentPlante.h>
#include <scene/LectureScene.h>

#include "dc1394sim/CCameraVirtuelle.h"
#include "dc1394sim/CHorloge.h"
#include "dc1394sim/CJournal.h"
#include "dc1394sim/CSceneLab.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/mman.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

// Seconds on the steady clock, counted from its own epoch. The writer thread and the frame loop
// both stamp with it, so their times can be subtracted from one another.
double Secondes()
{
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct CStatistiques
{
  double mediane, moyenne, p99, max;
};

// Sorts its own copy, so the caller's order is kept. The quantiles are plain indices without
// interpolation: for 280 values the median is v[140] and the 99th percentile v[277]. The vector
// must not be empty.
CStatistiques Resumer(std::vector<double> v)
{
  std::sort(v.begin(), v.end());
  double somme = 0;
  for (double x : v) somme += x;
  return {v[v.size() / 2], somme / v.size(), v[v.size() * 99 / 100], v.back()};
}

// Times 300 renders of random poses around the home pose and summarises the last 280. The fixed
// seed gives both image sizes the same sequence of poses, so their times compare like for like.
void MesurerRendu(unsigned largeur, unsigned hauteur)
{
  const CCinematiqueGough cinematique;
  scene::CSceneLabo s = scene::FormerSceneParDefaut(cinematique.PoseRepos());
  // Focal length and image centre grow with the width, so a larger image shows the same view with
  // more pixels: at 1280 the scale is 2, at 640 it is 1. The height has to keep the 4:3 ratio for
  // this to hold.
  const double echelle = largeur / 640.0;
  s.mCamera.mLargeur = largeur;
  s.mCamera.mHauteur = hauteur;
  s.mCamera.mFocale *= echelle;
  s.mCamera.mU0 *= echelle;
  s.mCamera.mV0 *= echelle;
  labsim::CRenduScene rendu(s.mCamera, s.mCible, 2, 1);
  std::mt19937 aleatoire(7);
  std::uniform_real_distribution<double> unite(-1, 1);
  std::vector<unsigned char> pixels;
  std::vector<double> durees;
  for (int n = 0; n < 300; ++n) {
    CPosePlateau pose = cinematique.PoseRepos();
    pose.x += 0.02 * unite(aleatoire);
    pose.y += 0.02 * unite(aleatoire);
    pose.z += 0.02 * unite(aleatoire);
    pose.roulis += 0.1 * unite(aleatoire);
    pose.tangage += 0.1 * unite(aleatoire);
    pose.lacet += 0.3 * unite(aleatoire);
    const scene::CPoseRigide rigide = scene::ConvertirPose(pose);
    // The clock starts once the pose is drawn and converted, so the rendering alone is timed.
    const auto debut = std::chrono::steady_clock::now();
    rendu.Rendre(&rigide, pixels);
    durees.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - debut).count());
  }
  durees.erase(durees.begin(), durees.begin() + 20); // the caches warm
  const CStatistiques r = Resumer(durees);
  std::printf("render %ux%u, noise 2: median %.3f ms, mean %.3f ms, 99th percentile %.3f ms, max %.3f ms a frame%s\n",
              largeur, hauteur, r.mediane, r.moyenne, r.p99, r.max,
              largeur == 640 ? (r.mediane <= 2 ? " (budget 2 ms: within)" : " (budget 2 ms: OVER)") : "");
}

// The legs publish every millisecond on the real clock, each sample's strokes naming it; the
// camera delivers at 7.5 frames per second and its truth says which sample each frame used.
void MesurerAge()
{
  // The process id in both names keeps runs going on at the same time apart.
  const std::string lab = "bench-" + std::to_string(getpid());
  const std::string verite = "/tmp/talvex-bench-lab-" + std::to_string(getpid()) + ".truth";
  shm_unlink(("/talvex-lab-" + lab).c_str());
  labsim::CSegmentPlante jambes(lab, labsim::CRoleSegment::Jambes, labsim::CHorlogePlante::Reelle);
  constexpr long kMax = 200000;
  std::vector<double> publications(kMax, 0);
  std::atomic<bool> fin{false};
  std::thread ecrivain([&] {
    for (long i = 0; i < kMax && !fin; ++i) {
      labsim::CEchantillonPlante e;
      e.mInstant = Secondes();
      // The stroke carries the sample's index: sample 12345 publishes 0.05 + 0.0012345 =
      // 0.0512345, from which the truth file's stroke leads back to publications[12345].
      e.mCourses.fill(0.05 + 1e-7 * i);
      // Stamped before the publication, so the age includes the cost of Publier itself.
      publications[i] = e.mInstant;
      jambes.Publier(e);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  std::vector<double> remises;
  {
    dc1394sim::CHorlogeReelle horloge;
    dc1394sim::CJournal journal;
    dc1394sim::CReglagesLab reglages;
    reglages.lab = lab;
    reglages.verite = verite;
    dc1394sim::CSceneLab scene(reglages, false, journal);
    dc1394sim::CReglagesCamera camera;
    dc1394sim::CCameraVirtuelle c(camera, 0, horloge, journal, &scene);
    dc1394camera_t poignee{};
    c.FixerMode(DC1394_VIDEO_MODE_640x480_MONO8);
    c.FixerCadence(DC1394_FRAMERATE_7_5);
    c.DemarrerCapture(4, &poignee);
    c.FixerTransmission(DC1394_ON, &poignee);
    // Of the 23 frames the first 3 are dropped below, which leaves at most 20 ages, about 3 s of
    // capture.
    for (int n = 0; n < 23; ++n) {
      dc1394video_frame_t* trame = nullptr;
      if (c.Extraire(&poignee, DC1394_CAPTURE_POLICY_WAIT, &trame) != DC1394_SUCCESS) break;
      // Taken before the frame is handed back, so that the return adds nothing to the age.
      remises.push_back(Secondes());
      c.Rendre(&poignee, trame);
    }
    c.FixerTransmission(DC1394_OFF, &poignee);
    c.ArreterCapture(&poignee);
  }
  fin = true;
  // The join also makes the writer's entries in publications visible to this thread before they
  // are read below.
  ecrivain.join();
  shm_unlink(("/talvex-lab-" + lab).c_str());

  std::ifstream flux(verite);
  std::vector<double> ages, expositions;
  std::size_t n = 0;
  for (std::string ligne; std::getline(flux, ligne);) {
    if (ligne.empty() || ligne[0] == '#') continue;
    std::istringstream mots(ligne);
    double indice, exposition, course;
    mots >> indice >> exposition >> course;
    // Undoes the writer's encoding. Rounding to the nearest index absorbs the error of the decimal
    // text and of the division, as long as it stays under half a step of 1e-7.
    const long i = std::lround((course - 0.05) / 1e-7);
    // Truth lines and dequeues are paired by rank, the n-th with the n-th. Lines beyond the last
    // dequeued frame have no partner, and a stroke outside the writer's range names no sample.
    if (n >= remises.size() || i < 0 || i >= kMax) break;
    // The first frames wait for the writer's first milliseconds: skip them as the caches warm.
    if (n >= 3) {
      ages.push_back(1000 * (remises[n] - publications[i]));
      expositions.push_back(1000 * (exposition - publications[i]));
    }
    ++n;
  }
  std::remove(verite.c_str());
  // Resumer needs at least one value.
  if (ages.empty()) {
    std::printf("pose age: no frame measured\n");
    return;
  }
  const CStatistiques a = Resumer(ages);
  const CStatistiques e = Resumer(expositions);
  std::printf("pose age at 7.5 frames per second, legs publishing every 1 ms, %zu frames: from the publication "
              "to the dequeue median %.3f ms, max %.3f ms (to the exposure time median %.3f ms, max %.3f ms); "
              "the frame period is 133.3 ms\n",
              ages.size(), a.mediane, a.max, e.mediane, e.max);
}

} // namespace

int main()
{
  MesurerRendu(640, 480);
  MesurerRendu(1280, 960);
  MesurerAge();
  return 0;
}
