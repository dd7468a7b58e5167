/*
 * Turns the command line of talvex-replay into a COptionsRelecture, or throws CErreurOptions at
 * the first thing it cannot use. AnalyserOptions goes through the arguments once, takes options
 * and the one PATTERN in any order, and checks at the end that a pattern came. The file also holds
 * the help text, which ends with the shared table of exit statuses.
 */
#include "COptionsRelecture.h"

#include "StatutsSortie.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

// Built at program start by joining two texts. The table is a constexpr pointer, so it is ready
// whatever the order in which the files' globals are set up. The percent signs are plain text: do
// not use this string as a printf format.
const std::string kAideRelecture =
  std::string("Usage: talvex-replay [--fps F] [--loop] [--screenshot FILE.png] PATTERN\n"
              "\n"
              "Tracks the dots of recorded footage as talvex does with the lab camera: the footage is\n"
              "shown in the window \"Display...\", you click one dot of the target, every similar dot\n"
              "of each frame is found and printed, and the dots are reported once a second, ten times.\n"
              "\n"
              "PATTERN   an image sequence named printf-style (dir/image.%04d.pgm: every file of dir\n"
              "          that matches, in the order of its number) or a video file. The file name of a\n"
              "          pattern holds one %d (or %0Nd, N up to 10) and %% for a percent sign. A frame\n"
              "          of the sequence that cannot be read, or whose size is not the first frame's,\n"
              "          is a grab failure, as when a camera is unplugged, and its file is named.\n"
              "--fps F   frames per second delivered, as a camera would (default 7.5, at least 0.001);\n"
              "          every grab waits for its frame.\n"
              "--loop    start the footage again at its end; without it, the end of the footage is a\n"
              "          grab failure, as when a camera is unplugged.\n"
              "--screenshot FILE.png\n"
              "          write what the window shows after the click (green cross) and after the first\n"
              "          tracked frame (red crosses), side by side, to FILE.png. The place is checked\n"
              "          before tracking starts; the file appears whole or not at all.\n"
              "--help    show this help.\n"
              "\n") +
  kStatutsSortieRelecture;

namespace
{
double LireCadence(const std::string& texte)
{
  // strtod sets errno on a range error but does not reset it, so a stale value would look like a
  // failure.
  errno = 0;
  char* fin = nullptr;
  const double valeur = std::strtod(texte.c_str(), &fin);
  // *fin catches trailing text such as "15fps", errno a number out of range, and isfinite the
  // words "inf" and "nan", which strtod accepts.
  if (texte.empty() || *fin != '\0' || errno != 0 || !std::isfinite(valeur) || valeur <= 0) {
    throw CErreurOptions("--fps needs a positive number of frames per second, not '" + texte + "'");
  }
  return valeur;
}

// An empty name is refused because an empty `capture` means that no screenshot was asked for.
std::string LireFichier(const std::string& option, const std::string& texte)
{
  if (texte.empty()) {
    throw CErreurOptions(option + " needs a file name");
  }
  return texte;
}
} // namespace

COptionsRelecture AnalyserOptions(int argc, const char* const* argv)
{
  COptionsRelecture options;
  // Kept apart from the text of the pattern, so that even an empty argument counts as the one
  // PATTERN.
  bool motifDonne = false;
  bool finDesOptions = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    // Moves i past the value, so the loop does not read it again as an option or a pattern.
    auto valeur = [&]() -> std::string {
      if (i + 1 >= argc) {
        throw CErreurOptions(argument + " needs a value");
      }
      return argv[++i];
    };
    if (!finDesOptions && argument == "--help") {
      options.aide = true;
    } else if (!finDesOptions && argument == "--fps") {
      options.imagesParSeconde = LireCadence(valeur());
    } else if (!finDesOptions && argument.rfind("--fps=", 0) == 0) {
      // 6 is the length of "--fps=", so "--fps=15" leaves "15"; the 13 further down is that of
      // "--screenshot=".
      options.imagesParSeconde = LireCadence(argument.substr(6));
    } else if (!finDesOptions && argument == "--loop") {
      options.boucler = true;
    } else if (!finDesOptions && argument == "--screenshot") {
      options.capture = LireFichier(argument, valeur());
    } else if (!finDesOptions && argument.rfind("--screenshot=", 0) == 0) {
      options.capture = LireFichier("--screenshot", argument.substr(13));
    } else if (!finDesOptions && argument == "--") {
      // After "--" the option tests are off, so a pattern may start with a dash: "-- -a.%d.pgm"
      // gives "-a.%d.pgm".
      finDesOptions = true;
    } else if (!finDesOptions && argument.size() > 1 && argument[0] == '-') {
      throw CErreurOptions("unknown option " + argument);
    } else if (motifDonne) {
      throw CErreurOptions("one PATTERN only (got '" + options.motif + "' and '" + argument + "')");
    } else {
      options.motif = argument;
      motifDonne = true;
    }
  }
  // Asking for help is the one case where the pattern may be left out.
  if (!options.aide && !motifDonne) {
    throw CErreurOptions("no PATTERN given");
  }
  return options;
}
