/*
 * Turns the command line of talvex-pose into one COptionsPose, or throws CErreurOptions at the
 * first thing it cannot use. AnalyserOptionsPose walks the arguments once, splits the --name=value
 * form and hands each number or file name to a small reader that refuses bad text before it is
 * stored. Rules that tie two options together wait until the walk is over, so they hold whatever
 * the order of the options. An option left out keeps the default set in the struct.
 */
#include "COptionsPose.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

#include "CCameraRelecture.h"

// The limits and defaults quoted here are copies: 7.5 comes from COptionsPose, the --frames range
// from LireImages, and the CSV columns (u0 to v4, five discs) from EnteteCsvPose, so change them
// together. The text holds a bare %04d and must be printed as data, not as a printf format.
const char* const kAidePose =
  "Usage: talvex-pose [--replay PATTERN [--fps F] [--loop]] [--csv FILE] [--geometry FILE]\n"
  "                   [--frames N]\n"
  "\n"
  "Tracks the dots of the target as talvex does (the lab camera, or recorded footage), and\n"
  "works out the plate's pose from them in every frame: you click one dot of the target in\n"
  "the window \"Display...\", then each frame gives one CSV line under the header\n"
  "time_s,u0,v0,u1,v1,u2,v2,u3,v3,u4,v4,x_m,y_m,z_m,roll_deg,pitch_deg,yaw_deg,reprojection_px,flags\n"
  "the frame's time from the camera in seconds, each disc's u v in the target's order (empty\n"
  "where it is not seen), the plate's pose in the base frame (metres, degrees, R = Rz(yaw)\n"
  "Ry(pitch) Rx(roll)), the reprojection error in pixels, and the flags as words separated\n"
  "by '|' (empty when none):\n"
  "  too_few_dots     fewer than four dots: no pose\n"
  "  too_many_dots    more than eight dots: no match is searched, no pose\n"
  "  no_match         no match of the dots to the discs fits a view of the target: no pose\n"
  "  ambiguous_match  several matches fit as well (the fifth disc hidden): none is guessed\n"
  "  missing_disc     a disc is not seen; the pose comes from the others\n"
  "  extra_dots       dots that show no disc were left out\n"
  "  ambiguous_pose   the target's other planar pose reprojects within 3 times the kept one's\n"
  "                   error (a plate seen face on): the pose may be the mirrored one\n"
  "  pose_failed      the pose could not be computed\n"
  "Once a second a line on standard error sums up the frames so far.\n"
  "\n"
  "--camera KIND[:ID]  the camera, as talvex's: 1394[:GUID] (the default), genicam[:DEVICE-ID],\n"
  "                  v4l2[:/dev/videoN]; an unknown kind ends the run with status 255\n"
  "--replay PATTERN  recorded footage instead of the lab camera: an image sequence named\n"
  "                  printf-style (dir/image.%04d.pgm) or a video file, as talvex-replay reads it\n"
  "--fps F           the footage's frames per second (default 7.5, at least 0.001)\n"
  "--loop            start the footage again at its end\n"
  "--csv FILE        write the CSV to FILE (created or emptied before the camera starts)\n"
  "                  instead of standard output\n"
  "--geometry FILE   the lab's geometry file (its [platform] section gives home, above which\n"
  "                  the camera sits); default: the default platform, camera and target\n"
  "--frames N        end after N frames (1 to 1000000000); default: when the camera stops\n"
  "                  (the end of the footage), or on SIGINT or SIGTERM\n"
  "--help            show this help\n"
  "\n"
  "The frame's time is the camera's timestamp (IEEE-1394: the bus timestamp; on the simulated\n"
  "lab, the frame's exposure time; footage: the frame's rank times the period).\n"
  "\n"
  "Exit status:\n"
  "  0    the run ended: N frames, or the camera stopped after tracking began\n"
  "  1    the CSV cannot be written (a full disk, a closed pipe); one line says why\n"
  "  2    a bad command line, footage or geometry file that cannot be read, a CSV file that\n"
  "       cannot be created\n"
  "  3    the window was closed, or its X server lost, before a dot was clicked\n"
  "  5    memory ran out; one line on standard error says so\n"
  "  255  the tracker stopped the run: the camera cannot start, or a frame shows no dot\n";

namespace
{
double LireCadence(const std::string& texte)
{
  // strtod reports a range error only through errno and never clears it, so an old error would
  // otherwise refuse a good number.
  errno = 0;
  char* fin = nullptr;
  const double valeur = std::strtod(texte.c_str(), &fin);
  // strtod alone is too lenient: "7.5x" stops at the x, which *fin shows, "1e999" sets errno, and
  // "inf" and "nan" parse well but are not finite.
  if (texte.empty() || *fin != '\0' || errno != 0 || !std::isfinite(valeur) || valeur < kImagesParSecondeMin) {
    throw CErreurOptions("--fps needs a number of frames per second of at least 0.001, not '" + texte + "'");
  }
  return valeur;
}

// Reads the whole number of --frames. Zero is refused because in COptionsPose it means that no
// limit was given.
long LireImages(const std::string& texte)
{
  errno = 0;
  char* fin = nullptr;
  const long valeur = std::strtol(texte.c_str(), &fin, 10);
  // "1e3" is refused, since strtol stops at the e. A sign is refused up front, so "+5" fails
  // although strtol would read it as 5.
  if (texte.empty() || texte[0] == '+' || texte[0] == '-' || texte[0] == ' ' || *fin != '\0' || errno != 0 ||
      valeur < 1 || valeur > 1000000000) {
    throw CErreurOptions("--frames needs a whole number of frames from 1 to 1000000000, not '" + texte + "'");
  }
  return valeur;
}

// An empty name must not get through: the fields use an empty string for "not given", so --csv ""
// would quietly mean standard output.
std::string LireNom(const std::string& option, const std::string& texte)
{
  if (texte.empty()) {
    throw CErreurOptions(option + " needs a file name");
  }
  return texte;
}
} // namespace

COptionsPose AnalyserOptionsPose(int argc, const char* const* argv)
{
  COptionsPose options;
  // The default pace is a valid value too, so the number alone cannot tell whether --fps was
  // given.
  bool cadenceDonnee = false;
  for (int i = 1; i < argc; ++i) {
    const std::string argument = argv[i];
    std::string nom = argument, valeurJointe;
    bool jointe = false;
    const size_t egal = argument.find('=');
    // Only the first '=' splits, so "--csv=a=b.csv" gives the name "--csv" and the value
    // "a=b.csv". An argument that does not start with "--" is left whole.
    if (argument.rfind("--", 0) == 0 && egal != std::string::npos) {
      nom = argument.substr(0, egal);
      valeurJointe = argument.substr(egal + 1);
      jointe = true;
    }
    // Gives the option's value from either form. In the two-word form it advances i, so call it
    // once per option, or it would swallow the next argument.
    auto valeur = [&]() -> std::string {
      if (jointe) {
        return valeurJointe;
      }
      if (i + 1 >= argc) {
        throw CErreurOptions(nom + " needs a value");
      }
      // The next argument is taken as it is, even when it starts with a dash.
      return argv[++i];
    };
    // Refuses "--loop=yes", whose value would otherwise be dropped without a word.
    auto sansValeur = [&]() {
      if (jointe) {
        throw CErreurOptions(nom + " takes no value");
      }
    };
    if (nom == "--help") {
      sansValeur();
      options.aide = true;
    } else if (nom == "--replay") {
      options.relecture = LireNom(nom, valeur());
    } else if (nom == "--camera") {
      // A second --camera is refused, whereas for the other options that take a value the last one
      // wins. An empty string stands for "not given", which is why an empty value is refused
      // below.
      if (!options.camera.empty()) {
        throw CErreurOptions("--camera given twice");
      }
      options.camera = valeur();
      if (options.camera.empty()) {
        throw CErreurOptions("--camera needs KIND[:ID]");
      }
    } else if (nom == "--fps") {
      options.imagesParSeconde = LireCadence(valeur());
      cadenceDonnee = true;
    } else if (nom == "--loop") {
      sansValeur();
      options.boucler = true;
    } else if (nom == "--csv") {
      options.csv = LireNom(nom, valeur());
    } else if (nom == "--geometry") {
      options.geometrie = LireNom(nom, valeur());
    } else if (nom == "--frames") {
      // A lone "-" is too short for the next test and is reported as an unexpected argument.
      options.images = LireImages(valeur());
    } else if (argument.size() > 1 && argument[0] == '-') {
      throw CErreurOptions("unknown option " + argument);
    } else {
      throw CErreurOptions("unexpected argument '" + argument + "' (footage comes with --replay)");
    }
  }
  if (!options.relecture.empty() && !options.camera.empty()) {
    throw CErreurOptions("--camera and --replay exclude each other");
  }
  // Without footage these two would have no effect, as CreerCameraPose passes them only to
  // CCameraRelecture.
  if (options.relecture.empty() && (cadenceDonnee || options.boucler)) {
    throw CErreurOptions("--fps and --loop are for footage given with --replay");
  }
  return options;
}
