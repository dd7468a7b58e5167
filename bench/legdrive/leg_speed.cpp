// Velocity mode on the simulated legs, real clock: commanded against achieved leg speed, and the
// velocity loop's period, while a program thread forwards each period's codes to the card.
// Usage: legdrive_bench_leg_speed [--seconds S] [--load] [--lag S]
//   --load: one busy process per core for the whole run; --lag: the legs' time constant.
// The legs reverse every 2.5 s so that they stay within their stroke; the speed is taken over each
// stretch, leaving out its first 0.2 s.
#include <legdrive/CGoughArt.h>

#include <apci3120sim/PiloteVirtuel.h>
#include <legdrive/apci3120_driver.h>

#include "CPuitsTube.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr double kStep = 0.02;  // the loop's increment per period is velocity x this
constexpr double kStretch = 2.5;
constexpr double kSettle = 0.2;

// Busy processes, one per core, killed and reaped when this ends.
class CLoad {
public:
  explicit CLoad(bool on) {
    if (!on) return;
    const long cores = sysconf(_SC_NPROCESSORS_ONLN);
    for (long i = 0; i < cores; ++i) {
      const pid_t pid = fork();
      if (pid == 0) {
        volatile unsigned long spin = 0;
        for (;;) ++spin;
      }
      if (pid > 0) mChildren.push_back(pid);
    }
  }
  ~CLoad() {
    for (pid_t pid : mChildren) kill(pid, SIGKILL);
    for (pid_t pid : mChildren) waitpid(pid, nullptr, 0);
  }
  std::size_t Count() const { return mChildren.size(); }

private:
  std::vector<pid_t> mChildren;
};

int EnvoyerCommande(CGoughArt& art, const CCommandeArticulaire& commande) {
  double codes[8] = {5000, 5000, 5000, 5000, 5000, 5000, 5000, 5000};
  for (int k = 0; k < 6; ++k) codes[art.mVoiesEcriture[k]] = commande.mCodesSortie[k];
  return art.EnvoyerTensionsCodeurs(codes);
}

double At(const std::vector<double>& sorted, double fraction) {
  return sorted[static_cast<std::size_t>(fraction * static_cast<double>(sorted.size() - 1) + 0.5)];
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 10;
  bool load = false;
  apci3120sim::CReglagesJambes legs;  // the defaults, on the real clock
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--load") == 0) {
      load = true;
    } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
      seconds = std::atof(argv[++i]);
    } else if (std::strcmp(argv[i], "--lag") == 0 && i + 1 < argc) {
      legs.mRetard = std::atof(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: %s [--seconds S] [--load] [--lag S]\n", argv[0]);
      return 2;
    }
  }

  apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
  apci3120sim::CNoeud node;
  node.mNom = "0";
  apci3120sim::AjouterNoeud(node);
  std::array<std::uint32_t, 16> inputs;
  inputs.fill(3340);
  apci3120sim::ChoisirCodesEntree(inputs);
  apci3120sim::PlacerJambes(legs);
  apci3120sim::GarderEnregistrements(std::numeric_limits<std::size_t>::max());  // every read's time is measured

  const double velocities[6] = {0.005, 0.01, 0.015, 0.02, 0.0, 0.003};
  double commanded[6];
  for (int k = 0; k < 6; ++k) commanded[k] = velocities[k] > 0 ? velocities[k] + 0.015 : velocities[k];
  double travelled[6] = {};
  double measuredTime = 0;

  CLoad busy(load);
  CPuitsTube sink;
  auto art = std::make_unique<CGoughArt>();
  art->Ouvrir();
  const std::size_t first = apci3120sim::CompterRequetes();
  std::atomic<bool> forwarding{true};
  std::thread forwarder([&] {
    CCommandeArticulaire sent = art->CopierCommande();
    while (forwarding) {
      const CCommandeArticulaire commande = art->CopierCommande();
      if (!std::equal(commande.mCodesSortie, commande.mCodesSortie + 6, sent.mCodesSortie)) {
        EnvoyerCommande(*art, commande);
        sent = commande;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
  });

  // Half a stretch out first, then whole stretches in and out: the legs swing about their start.
  std::vector<double> ends;
  for (double end = kStretch / 2;; end += kStretch) {
    ends.push_back(std::min(end, seconds));
    if (end >= seconds) break;
  }
  const auto start = Clock::now();
  double begin = 0;
  double sign = 1;
  for (double end : ends) {
    double now[6];
    for (int k = 0; k < 6; ++k) now[k] = sign * velocities[k];
    art->EnvoyerVitesseArticulaire(now);
    const auto stretchStart = Clock::now();
    std::this_thread::sleep_until(stretchStart + std::chrono::duration<double>(kSettle));
    const apci3120sim::CEtatJambes from = apci3120sim::LireEtatJambes();
    std::this_thread::sleep_until(stretchStart + std::chrono::duration<double>(end - begin));
    const apci3120sim::CEtatJambes to = apci3120sim::LireEtatJambes();
    // A still leg's drift is kept as it goes, the others' travel along their velocity.
    for (int k = 0; k < 6; ++k) travelled[k] += (velocities[k] == 0 ? 1 : sign) * (to.mPositions[k] - from.mPositions[k]);
    measuredTime += to.mInstant - from.mInstant;
    begin = end;
    sign = -sign;
  }
  art->ArreterVitesseArticulaire();
  const double total = std::chrono::duration<double>(Clock::now() - start).count();
  forwarding = false;
  forwarder.join();
  art.reset();
  sink.Arreter();

  std::vector<Clock::time_point> reads;
  const std::vector<apci3120sim::CRequete> requests = apci3120sim::LireRequetes();
  for (std::size_t i = first; i < requests.size(); ++i) {
    if (requests[i].mNumero == APCI3120_READ_ANALOG_INPUTS) reads.push_back(requests[i].mInstant);
  }
  std::vector<double> periods;
  for (std::size_t i = 1; i < reads.size(); ++i) {
    periods.push_back(std::chrono::duration<double, std::milli>(reads[i] - reads[i - 1]).count());
  }
  if (periods.empty()) {
    std::fprintf(sink.LireRapport(), "the loop ran no period\n");
    return 1;
  }
  const double mean = std::chrono::duration<double>(reads.back() - reads.front()).count() /
                      static_cast<double>(periods.size());
  std::sort(periods.begin(), periods.end());

  std::FILE* out = sink.LireRapport();
  std::fprintf(out, "velocity loop on the simulated legs (lag %g s, up to %g m/s), real clock, %.1f s%s\n",
               legs.mRetard, legs.mVitesseMax, total, load ? "" : ", idle machine");
  if (load) std::fprintf(out, "  with %zu busy processes, one per core\n", busy.Count());
  std::fprintf(out, "  loop period over %zu periods: median %.3f ms, p99 %.3f ms, worst %.3f ms, mean %.3f ms\n",
               periods.size(), At(periods, 0.5), At(periods, 0.99), periods.back(), mean * 1000);
  std::fprintf(out, "  leg  commanded m/s  one increment per mean period m/s  achieved m/s  achieved/commanded\n");
  for (int k = 0; k < 6; ++k) {
    const double achieved = travelled[k] / measuredTime;
    const double perPeriod = commanded[k] * kStep / mean;
    std::fprintf(out, "  %3d  %13.5f  %33.5f  %12.5f  %18s\n", k, commanded[k], perPeriod, achieved,
                 commanded[k] != 0 ? std::to_string(achieved / commanded[k]).substr(0, 5).c_str() : "-");
  }
  return 0;
}
