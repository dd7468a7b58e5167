#pragma once
// The lab's settings file, read line by line.
//
// Plain text, one setting a line: a keyword followed by values separated by blanks. `#` starts a
// comment, to the end of the line; blank lines are ignored. A line `[platform]`, `[camera]` or
// `[target]` opens that section; lines before any section belong to [platform]. Each reader takes
// the settings of its own section(s) and checks their keywords and values; the settings of the other
// sections are skipped. Every error names the file and the line: "FILE:LINE: what is wrong".
#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

// An error in a settings file (or one that cannot be read); what() is the whole line to show.
class CErreurReglages : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// One setting line: where it is, its section, its keyword and the words after it.
struct CReglage
{
  std::string fichier;
  int ligne = 0;
  std::string section; // "platform", "camera" or "target"
  std::string motCle;
  std::vector<std::string> valeurs;
};

// The sections a settings file may hold, in the order they are documented.
extern const char* const kSectionsReglages[3];

// Every setting of `section` in the file, in file order. The whole file is checked for what the
// format itself requires (section lines naming a known section, nothing but blanks after one); a
// file that cannot be read, or such a fault, throws CErreurReglages.
std::vector<CReglage> LireReglages(const std::string& chemin, const std::string& section);

// Throws CErreurReglages "FILE:LINE: quoi" for this setting.
[[noreturn]] void RefuserReglage(const CReglage& reglage, const std::string& quoi);

// The setting's values as exactly `nombre` numbers; refuses the setting otherwise, saying how many
// it takes (`attendu` describes them, e.g. "the radius and six angles in degrees") or which value is
// not a number.
std::vector<double> LireNombres(const CReglage& reglage, std::size_t nombre, const std::string& attendu);

// A number written in decimal (sign, digits, point, exponent), finite, with nothing around it:
// "0.25", "-12", "1e-3", "+5". Hexadecimal, "inf", "nan", "1,5", "2m" and empty words are not.
// Parses the whole word; false when it is not such a number.
bool LireNombreStrict(const std::string& mot, double& valeur);
