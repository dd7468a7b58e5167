// The card read and write of CGoughArt.
#include <legdrive/CGoughArt.h>

#include <legdrive/apci3120_driver.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <sys/ioctl.h>

namespace
{

constexpr double kCodeEcritMin = CGoughArt::kCodeEcritMin;
constexpr double kCodeEcritMax = CGoughArt::kCodeEcritMax;

// Driver codes and their messages; null: the code is reported by nothing.
const char* const kMessagesEcriture[] = {
  nullptr,
  "The handle parameter of the board is wrong.",
  "Number of the analog output is wrong.",
  "The selected output voltage range is wrong.",
  "Wrong output value for the output channel.",
  "Time out.",
};
const char* const kMessagesLecture[] = {
  nullptr,
  "The handle parameter of the board is wrong.",
  "The size of the sequence table is wrong.",
  "Wrong parameter found in table the channel array",
  "Wrong parameter found in table the gain array",
  "Wrong parameter found in table the polarity array",
  "he selected conversion time is wrong.",
  nullptr,
  "Time out.",
};

template <std::size_t N>
void RapporterEchec(int resultat, const char* const (&messages)[N])
{
  if (resultat > 0 && static_cast<std::size_t>(resultat) < N) {
    if (messages[resultat] != nullptr) std::puts(messages[resultat]);
  } else if (resultat < 0 && errno != 0) {
    std::perror("ioctl");
  } else if (resultat > 0) {
    // errno says nothing here ("Success"): say what came back instead.
    std::fprintf(stderr, "ioctl: unknown driver result %d\n", resultat);
  } else {
    std::fprintf(stderr, "ioctl: driver result %d, no error number\n", resultat);
  }
}

// One request to the card in slot 0. Without a card there it fails as the system would for a
// missing device.
int Demander(const CTableCartes& cartes, unsigned long requete, void* bloc)
{
  const int fd = cartes.Descripteur(0);
  if (fd < 0) {
    errno = ENODEV;
    return -1;
  }
  // A positive result leaves errno alone: start from 0 so that its report is not a stale error.
  errno = 0;
  return ioctl(fd, requete, bloc);
}

std::uint32_t CodeEcrit(double code)
{
  if (code < kCodeEcritMin) return static_cast<std::uint32_t>(kCodeEcritMin);
  if (code > kCodeEcritMax) return static_cast<std::uint32_t>(kCodeEcritMax);
  if (std::isnan(code)) return static_cast<std::uint32_t>(kCodeEcritMin);
  return static_cast<std::uint32_t>(code);
}

} // namespace

int CGoughArt::EnvoyerTensionsCodeurs(const double* codes)
{
  apci3120_write_block bloc{};
  bloc.first_channel = 0;
  bloc.channel_count = kApci3120Sorties;
  for (int j = 0; j < kApci3120Sorties; ++j) bloc.values[j] = CodeEcrit(codes[j]);

  const int resultat = Demander(mCartes, APCI3120_WRITE_ANALOG_OUTPUTS, &bloc);
  if (resultat == 0) {
    // The count comes back from the driver: never read past the eight values.
    const std::uint32_t nombre = std::min<std::uint32_t>(bloc.channel_count, kApci3120Sorties);
    for (std::uint32_t j = 0; j < nombre; ++j) {
      std::printf("Write %u on channel %i\n", bloc.values[j], static_cast<int>(bloc.first_channel + j));
    }
  } else {
    RapporterEchec(resultat, kMessagesEcriture);
  }
  return resultat;
}

int CGoughArt::LireTensionsCodeurs(double* codes)
{
  apci3120_read_block bloc{};
  bloc.channel_count = kApci3120Entrees;
  for (int j = 0; j < kApci3120Entrees; ++j) bloc.channels[j] = static_cast<std::uint32_t>(j);
  bloc.conversion_time = 10;

  const int resultat = Demander(mCartes, APCI3120_READ_ANALOG_INPUTS, &bloc);
  // The driver answers in place: word j of the block then holds the code of input j.
  std::uint32_t mots[sizeof bloc / sizeof(std::uint32_t)];
  std::memcpy(mots, &bloc, sizeof mots);
  if (resultat == 0) {
    for (int j = 0; j < kApci3120Entrees; ++j) std::printf("Channel %i = %u\n", j, mots[j]);
    for (int k = 0; k < 6; ++k) std::printf("Lecture %i = %u\n", k, mots[mVoiesLecture[k]]);
  } else {
    RapporterEchec(resultat, kMessagesLecture);
  }
  for (int k = 0; k < 6; ++k) codes[k] = static_cast<double>(static_cast<std::int32_t>(mots[mVoiesLecture[k]]));
  return resultat;
}

int CGoughArt::EnvoyerCommande(const CCommandeArticulaire& commande)
{
  double codes[kApci3120Sorties];
  std::fill(codes, codes + kApci3120Sorties, kCodeEcritMin);
  for (int k = 0; k < 6; ++k) codes[mVoiesEcriture[k]] = commande.mCodesSortie[k];
  return EnvoyerTensionsCodeurs(codes);
}

int CGoughArt::EnvoyerCommande()
{
  return EnvoyerCommande(CopierCommande());
}
