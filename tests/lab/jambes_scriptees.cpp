// A control program of the lab's tests, run with the virtual card driver preloaded: sends the legs
// through a scripted path on card 0 with the driver's own requests, reading the inputs between.
//   jambes_scriptees cercle STEPS READS   each leg around 0.07 m, 0.03 m either way, a sixth of a
//                                         turn behind the previous one, one output write and READS
//                                         reads a step
//   jambes_scriptees hors READS           legs 0, 2, 4 to 0.14 m and 1, 3, 5 to 0 (strokes of no
//                                         pose), READS reads, then all back to 0.07 m, READS reads
// Status 0 when every request succeeded; 1 with the failing call on standard error.
#include <legdrive/apci3120_driver.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/ioctl.h>
#include <unistd.h>

namespace
{

constexpr double kCodesParMetre = 7490 / 0.14;

bool Ecrire(int carte, const double (&positions)[6])
{
  apci3120_write_block bloc{};
  bloc.first_channel = 0;
  bloc.channel_count = 6;
  // Leg k is wired to output 0, 5, 4, 3, 2, 1.
  const int sorties[6] = {0, 5, 4, 3, 2, 1};
  for (int k = 0; k < 6; ++k) {
    bloc.values[sorties[k]] = static_cast<std::uint32_t>(std::lround(4510 + positions[k] * kCodesParMetre));
  }
  return ioctl(carte, APCI3120_WRITE_ANALOG_OUTPUTS, &bloc) == 0;
}

bool Lire(int carte, long lectures)
{
  for (long i = 0; i < lectures; ++i) {
    apci3120_read_block bloc{};
    bloc.channel_count = 16;
    for (int c = 0; c < 16; ++c) bloc.channels[c] = c;
    if (ioctl(carte, APCI3120_READ_ANALOG_INPUTS, &bloc) != 0) return false;
  }
  return true;
}

int Echouer(const char* appel)
{
  std::fprintf(stderr, "jambes_scriptees: %s failed: %s\n", appel, std::strerror(errno));
  return 1;
}

} // namespace

int main(int argc, char** argv)
{
  const std::string script = argc > 1 ? argv[1] : "";
  if (!((script == "cercle" && argc == 4) || (script == "hors" && argc == 3))) {
    std::fprintf(stderr, "usage: jambes_scriptees cercle STEPS READS | hors READS\n");
    return 2;
  }
  const int carte = open("/dev/apci3120/0", O_RDWR);
  if (carte < 0) return Echouer("open");
  if (script == "cercle") {
    const long pas = std::atol(argv[2]);
    const long lectures = std::atol(argv[3]);
    for (long s = 0; s < pas; ++s) {
      double positions[6];
      for (int k = 0; k < 6; ++k) positions[k] = 0.07 + 0.03 * std::sin(2 * M_PI * s / pas + k * M_PI / 3);
      if (!Ecrire(carte, positions)) return Echouer("write");
      if (!Lire(carte, lectures)) return Echouer("read");
    }
  } else {
    const long lectures = std::atol(argv[2]);
    const double hors[6] = {0.14, 0, 0.14, 0, 0.14, 0};
    const double milieu[6] = {0.07, 0.07, 0.07, 0.07, 0.07, 0.07};
    if (!Ecrire(carte, hors) || !Lire(carte, lectures)) return Echouer("request");
    if (!Ecrire(carte, milieu) || !Lire(carte, lectures)) return Echouer("request");
  }
  close(carte);
  return 0;
}
