/*
 * Splits a settings file into CReglage records, one per keyword line of the section asked for, and
 * turns their words into numbers on demand. LireReglages keeps the values as raw text; the caller
 * then passes a record to LireNombres, which checks the count and converts each word with
 * LireNombreStrict. Refusals about a given line go through RefuserReglage, which throws
 * CErreurReglages with the file and line in front.
 */
#include <goughkin/CLecteurReglages.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

const char* const kSectionsReglages[3] = {"platform", "camera", "target"};

namespace
{

const char* const kBlancs = " \t\r";

bool EstSectionConnue(const std::string& nom)
{
  for (const char* s : kSectionsReglages)
    if (nom == s) return true;
  return false;
}

std::string ListerSections()
{
  std::string liste;
  for (const char* s : kSectionsReglages) liste += std::string(liste.empty() ? "" : ", ") + "[" + s + "]";
  return liste;
}

} // namespace

// Always throws, so callers carry on after it as if the refused case were gone.
void RefuserReglage(const CReglage& reglage, const std::string& quoi)
{
  throw CErreurReglages(reglage.fichier + ":" + std::to_string(reglage.ligne) + ": " + quoi);
}

bool LireNombreStrict(const std::string& mot, double& valeur)
{
  // from_chars takes no '+' and no blank, and knows nothing of the locale; it would take "inf" and
  // "nan", which the characters' check rules out.
  if (mot.empty() || mot.find_first_not_of("0123456789+-.eE") != std::string::npos) return false;
  const char* debut = mot.data();
  const char* fin = mot.data() + mot.size();
  // Skips one leading '+', which from_chars would not take. The second test refuses "+-5", which
  // would otherwise pass as -5; a lone "+" leaves nothing to read and is refused on the next line.
  if (*debut == '+' && ++debut != fin && (*debut == '+' || *debut == '-')) return false;
  if (debut == fin) return false;
  double v = 0;
  const auto [arret, erreur] = std::from_chars(debut, fin, v, std::chars_format::general);
  // from_chars stops at the first character it cannot use, so "1-2" ends early and is refused, as
  // is "1e999" for its range. `valeur` is written only on success.
  if (erreur != std::errc() || arret != fin || !std::isfinite(v)) return false;
  valeur = v;
  return true;
}

std::vector<double> LireNombres(const CReglage& reglage, std::size_t nombre, const std::string& attendu)
{
  if (reglage.valeurs.size() != nombre)
    RefuserReglage(reglage, reglage.motCle + " takes " + std::to_string(nombre) +
                              (nombre == 1 ? " number" : " numbers") + " (" + attendu + "), not " +
                              std::to_string(reglage.valeurs.size()));
  std::vector<double> nombres(nombre);
  for (std::size_t i = 0; i < nombre; ++i)
    if (!LireNombreStrict(reglage.valeurs[i], nombres[i]))
      RefuserReglage(reglage, reglage.motCle + ": '" + reglage.valeurs[i] + "' is not a number");
  return nombres;
}

std::vector<CReglage> LireReglages(const std::string& chemin, const std::string& section)
{
  std::ifstream flux(chemin);
  if (!flux) throw CErreurReglages(chemin + ": cannot be read: " + std::strerror(errno));
  std::vector<CReglage> reglages;
  // Lines above the first section header count as [platform], so a file without headers is read
  // whole as that section.
  std::string courante = "platform";
  std::string texte;
  for (int numero = 1; std::getline(flux, texte); ++numero) {
    const std::size_t diese = texte.find('#');
    if (diese != std::string::npos) texte.erase(diese);
    CReglage reglage;
    reglage.fichier = chemin;
    reglage.ligne = numero;
    std::istringstream mots(texte);
    std::string mot;
    if (!(mots >> reglage.motCle)) continue;
    if (reglage.motCle.front() == '[') {
      // The name is cut from the line, not from the first word, and is not trimmed: "[ camera ]"
      // gives " camera ", which is refused as unknown.
      const std::size_t debut = texte.find('['), fin = texte.find(']');
      const std::string nom = fin == std::string::npos ? "" : texte.substr(debut + 1, fin - debut - 1);
      if (fin == std::string::npos || texte.find_first_not_of(kBlancs, fin + 1) != std::string::npos)
        RefuserReglage(reglage, "a section line is [NAME] alone, not '" +
                                  texte.substr(debut, texte.find_last_not_of(kBlancs) + 1 - debut) + "'");
      // Headers are checked whichever section was asked for, so a misspelt one is refused instead
      // of silently hiding the lines under it.
      if (!EstSectionConnue(nom))
        RefuserReglage(reglage, "unknown section [" + nom + "] (sections: " + ListerSections() + ")");
      courante = nom;
      continue;
    }
    // Keyword lines of other sections are skipped unread. A section opened twice adds to the same
    // list, in file order.
    if (courante != section) continue;
    reglage.section = courante;
    while (mots >> mot) reglage.valeurs.push_back(mot);
    reglages.push_back(std::move(reglage));
  }
  // std::getline ends the loop both at the end of the file and on a read error; only the latter
  // sets bad().
  if (flux.bad()) throw CErreurReglages(chemin + ": cannot be read: " + std::strerror(errno));
  return reglages;
}
