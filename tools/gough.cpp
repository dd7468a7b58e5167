// gough: the platform's kinematics on the command line.
//   gough ik X Y Z ROLL PITCH YAW     the six strokes of a pose (or, with --codes, their output codes)
//   gough fk S0 S1 S2 S3 S4 S5        the pose of six strokes (or, with --codes, of six sensor codes)
// Touches no card: the codes are the drive's output and sensor laws with its default parameters.
#include <goughkin/CCinematiqueGough.h>
#include <goughkin/CGeometrieGough.h>
#include <goughkin/CLecteurReglages.h>
#include <legdrive/ArgumentsStricts.h>
#include <legdrive/CGoughArt.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace
{

constexpr double kPi = 3.14159265358979323846;
constexpr double kDegre = kPi / 180;

// Exit statuses.
constexpr int kReussite = 0;
constexpr int kEchec = 1;         // out of reach, no pose, a bad number or file, output not written
constexpr int kMauvaiseLigne = 2; // a bad command line

const char* const kUsage =
  "Usage: gough [--geometry FILE] [--codes] ik X Y Z ROLL PITCH YAW\n"
  "       gough [--geometry FILE] [--codes] fk S0 S1 S2 S3 S4 S5\n"
  "       gough --help\n"
  "The platform's kinematics. Lengths in metres, angles in degrees; a pose is the plate frame in the\n"
  "base frame, R = Rz(YAW) Ry(PITCH) Rx(ROLL).\n"
  "  ik               prints the six legs' strokes, leg 0 first; refuses a pose that puts a stroke\n"
  "                   out of range\n"
  "  fk               prints X Y Z ROLL PITCH YAW of six strokes, solved from home\n"
  "  --codes          ik: prints the output code the drive would send each leg instead;\n"
  "                   fk: reads six sensor codes (whole numbers 0 to 65535) instead of strokes\n"
  "  --geometry FILE  the lab's geometry ([platform] section of its settings file) instead of the\n"
  "                   default one\n"
  "  --help           prints this\n"
  // Written by scripts/exit-statuses from doc/exit-statuses.
  // clang-format off
  // exit-statuses: begin
  "Exit status:\n"
  "  0    the strokes, codes or pose are printed\n"
  "  1    a pose out of reach, strokes that give no pose, a bad number, a settings file that\n"
  "       cannot be read or holds an error (named by its file and line), or standard output\n"
  "       that cannot be written; one line on standard error says what is wrong, and nothing\n"
  "       is printed on standard output\n"
  "  2    a bad command line: an unknown option, no ik or fk, or not six numbers\n"
  // exit-statuses: end
  // clang-format on
  ;

// The command line, read whole before anything is computed.
struct COptions
{
  bool aide = false;
  bool codes = false;
  std::string geometrie;
  std::string verbe;
  std::vector<std::string> nombres;
};

class CMauvaiseLigne : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// A word that starts with '-' and goes on with a digit or a point is a number, not an option.
bool EstOption(const std::string& mot)
{
  return mot.size() > 1 && mot[0] == '-' && !(std::isdigit(static_cast<unsigned char>(mot[1])) || mot[1] == '.');
}

COptions LireOptions(int argc, char** argv)
{
  COptions o;
  bool finOptions = false;
  std::vector<std::string> positionnels;
  for (int i = 1; i < argc; ++i) {
    const std::string mot = argv[i];
    if (!finOptions && mot == "--") {
      finOptions = true;
    } else if (!finOptions && EstOption(mot)) {
      if (mot == "--help" || mot == "-h") {
        o.aide = true;
      } else if (mot == "--codes") {
        o.codes = true;
      } else if (mot == "--geometry") {
        if (i + 1 == argc) throw CMauvaiseLigne("--geometry needs a file");
        o.geometrie = argv[++i];
        if (o.geometrie.empty()) throw CMauvaiseLigne("--geometry needs a file");
      } else {
        throw CMauvaiseLigne("unknown option " + mot);
      }
    } else {
      positionnels.push_back(mot);
    }
  }
  if (o.aide) return o;
  if (positionnels.empty()) throw CMauvaiseLigne("ik or fk is missing");
  o.verbe = positionnels[0];
  if (o.verbe != "ik" && o.verbe != "fk") throw CMauvaiseLigne("unknown command '" + o.verbe + "' (ik or fk)");
  o.nombres.assign(positionnels.begin() + 1, positionnels.end());
  if (o.nombres.size() != 6)
    throw CMauvaiseLigne(o.verbe + " takes 6 numbers, not " + std::to_string(o.nombres.size()));
  return o;
}

// Writes the line and checks that it reached standard output.
int Ecrire(const std::string& ligne)
{
  if (std::fputs(ligne.c_str(), stdout) == EOF || std::fflush(stdout) != 0) {
    std::fprintf(stderr, "gough: standard output: %s\n", std::strerror(errno));
    return kEchec;
  }
  return kReussite;
}

std::string Formater(double v)
{
  char texte[32];
  std::snprintf(texte, sizeof texte, "%.9g", v);
  return texte;
}

int ResoudreInverse(const CCinematiqueGough& cinematique, const COptions& o)
{
  static const char* const kNoms[6] = {"X", "Y", "Z", "ROLL", "PITCH", "YAW"};
  double v[6];
  for (int k = 0; k < 6; ++k) v[k] = LireDecimal(kNoms[k], o.nombres[k].c_str(), -HUGE_VAL, HUGE_VAL);
  const CPosePlateau pose{v[0], v[1], v[2], v[3] * kDegre, v[4] * kDegre, v[5] * kDegre};
  const CResultatInverse r = cinematique.CalculerInverse(pose);
  if (!r.atteignable) {
    std::fprintf(stderr, "gough: ik: pose out of reach: %s\n", r.message.c_str());
    return kEchec;
  }
  std::string ligne;
  if (o.codes) {
    // The drive's own output law, computed by the drive (no card is opened).
    CGoughArt art;
    art.AllerEnPositionArticulaireAbsolue(r.courses.data());
    const CCommandeArticulaire commande = art.CopierCommande();
    for (int k = 0; k < 6; ++k) ligne += (k ? " " : "") + Formater(commande.mCodesSortie[k]);
  } else {
    for (int k = 0; k < 6; ++k) ligne += (k ? " " : "") + Formater(r.courses[k]);
  }
  return Ecrire(ligne + "\n");
}

int ResoudreDirecte(const CCinematiqueGough& cinematique, const COptions& o)
{
  std::array<double, 6> courses;
  const CGoughParamArt param;
  for (int k = 0; k < 6; ++k) {
    const std::string nom = (o.codes ? "code of leg " : "stroke of leg ") + std::to_string(k);
    if (o.codes) {
      // The drive's sensor law, as its position read converts a code.
      const long code = LireEntier(nom.c_str(), o.nombres[k].c_str(), 0, 65535);
      courses[k] = (code - param.mOffsetCodeur) / param.mGainCodeur;
    } else {
      courses[k] = LireDecimal(nom.c_str(), o.nombres[k].c_str(), -HUGE_VAL, HUGE_VAL);
    }
  }
  const CResultatDirecte r = cinematique.CalculerDirecte(courses);
  if (!r.pose) {
    std::fprintf(stderr, "gough: fk: %s\n", r.message.c_str());
    return kEchec;
  }
  const CPosePlateau& p = *r.pose;
  return Ecrire(Formater(p.x) + " " + Formater(p.y) + " " + Formater(p.z) + " " + Formater(p.roulis / kDegre) + " " +
                Formater(p.tangage / kDegre) + " " + Formater(p.lacet / kDegre) + "\n");
}

} // namespace

int main(int argc, char** argv)
{
  COptions o;
  try {
    o = LireOptions(argc, argv);
  } catch (const CMauvaiseLigne& e) {
    std::fprintf(stderr, "gough: %s (see gough --help)\n", e.what());
    return kMauvaiseLigne;
  }
  if (o.aide) return Ecrire(kUsage);
  try {
    const CCinematiqueGough cinematique(o.geometrie.empty() ? CGeometrieGough() : LireGeometrie(o.geometrie));
    return o.verbe == "ik" ? ResoudreInverse(cinematique, o) : ResoudreDirecte(cinematique, o);
  } catch (const CRefus& e) {
    std::fprintf(stderr, "gough: %s: %s\n", o.verbe.c_str(), e.what());
  } catch (const CErreurReglages& e) {
    std::fprintf(stderr, "gough: %s\n", e.what());
  } catch (const CErreurGeometrie& e) {
    std::fprintf(stderr, "gough: %s\n", e.what());
  }
  return kEchec;
}
