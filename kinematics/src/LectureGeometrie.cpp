// The [platform] section of the lab's settings file.
#include <goughkin/CCinematiqueGough.h>
#include <goughkin/CGeometrieGough.h>
#include <goughkin/CLecteurReglages.h>

#include <cmath>
#include <map>

namespace
{

// One side of the platform (base or plate): as a circle, or joint by joint.
struct CCote
{
  // Serves both as a word in the messages and as the prefix of the "_joint" keyword.
  const char* nom; // "base" or "plate"
  std::array<CPoint3, 6> articulations;
  // Line of the circle setting, 0 while none was read; file lines are numbered from 1, so 0 is
  // free to mean that.
  int ligneCercle = 0;
  // Line that gave each joint, 0 where none did; this is how conflicts, repeats and gaps are
  // found.
  std::array<int, 6> lignesArticulations{};
};

void LireCercle(const CReglage& r, CCote& cote)
{
  const std::vector<double> n = LireNombres(r, 7, "the radius in metres and six angles in degrees");
  // Circle and single joints exclude each other. This loop catches a circle that follows joints,
  // and LireArticulation catches the reverse, so the order of the lines does not matter.
  for (int i = 0; i < 6; ++i)
    if (cote.lignesArticulations[i] != 0)
      RefuserReglage(r, std::string(cote.nom) + ": the " + cote.nom + " joints are already given one by one (line " +
                          std::to_string(cote.lignesArticulations[i]) + ")");
  if (!(n[0] >= 0)) RefuserReglage(r, std::string(cote.nom) + ": the radius is negative");
  cote.articulations = CGeometrieGough::PlacerSurCercle(n[0], {n[1], n[2], n[3], n[4], n[5], n[6]});
  cote.ligneCercle = r.ligne;
}

void LireArticulation(const CReglage& r, CCote& cote)
{
  const std::vector<double> n = LireNombres(r, 4, "the joint's index 0 to 5 and X Y Z in metres");
  // The index is read as a double, so it must be proved whole and in range before the cast and the
  // array access: "2" and "2e0" pass as 2, while "2.5" and "6" are refused.
  if (!(n[0] >= 0 && n[0] <= 5 && n[0] == std::floor(n[0])))
    RefuserReglage(r, r.motCle + ": the joint's index '" + r.valeurs[0] + "' is not 0 to 5");
  const int i = static_cast<int>(n[0]);
  if (cote.ligneCercle != 0)
    RefuserReglage(r, r.motCle + ": the " + cote.nom + " joints are already given as a circle (line " +
                        std::to_string(cote.ligneCercle) + ")");
  if (cote.lignesArticulations[i] != 0)
    RefuserReglage(r, r.motCle + " " + std::to_string(i) + " is given twice (first on line " +
                        std::to_string(cote.lignesArticulations[i]) + ")");
  cote.articulations[i] = {n[1], n[2], n[3]};
  cote.lignesArticulations[i] = r.ligne;
}

// Joint by joint, every joint must be given.
void VerifierArticulations(const std::string& chemin, const CCote& cote)
{
  std::string manquantes;
  bool une = false;
  for (int i = 0; i < 6; ++i) {
    if (cote.lignesArticulations[i] != 0)
      une = true;
    else
      manquantes += (manquantes.empty() ? "" : ", ") + std::to_string(i);
  }
  // A side with no joint line at all passes, keeping its circle or the default joints. With joints
  // 0, 1, 2 and 4 given, the message lists "3, 5".
  if (une && !manquantes.empty())
    throw CErreurReglages(chemin + ": " + cote.nom + "_joint: joints " + manquantes + " are not given (give all six)");
}

} // namespace

// Starts from the default geometry and overwrites what the settings give, so a keyword left out
// keeps its default. The result is returned only after both the geometry and the kinematics have
// been constructed from it.
CGeometrieGough LireGeometrie(const std::string& chemin)
{
  const CGeometrieGough defaut;
  CCote base{"base", defaut.ArticulationsBase()};
  CCote plateau{"plate", defaut.ArticulationsPlateau()};
  double longueurRentree = defaut.LongueurRentree();
  double courseMin = defaut.CourseMin(), courseMax = defaut.CourseMax();

  std::map<std::string, int> premieres; // keyword -> first line, for the keywords given once
  for (const CReglage& r : LireReglages(chemin, "platform")) {
    const bool parArticulation = r.motCle == "base_joint" || r.motCle == "plate_joint";
    if (!parArticulation) {
      // emplace leaves an existing entry alone, so `premiere` still holds the first line when a
      // keyword comes back. Joint keywords stay out of this map because they repeat by design;
      // LireArticulation checks them by index.
      const auto [premiere, nouvelle] = premieres.emplace(r.motCle, r.ligne);
      if (!nouvelle &&
          (r.motCle == "base" || r.motCle == "plate" || r.motCle == "retracted_length" || r.motCle == "stroke"))
        RefuserReglage(r, r.motCle + " is given twice (first on line " + std::to_string(premiere->second) + ")");
    }
    if (r.motCle == "base")
      LireCercle(r, base);
    else if (r.motCle == "plate")
      LireCercle(r, plateau);
    else if (r.motCle == "base_joint")
      LireArticulation(r, base);
    else if (r.motCle == "plate_joint")
      LireArticulation(r, plateau);
    else if (r.motCle == "retracted_length") {
      // Taking element 0 is sound because LireNombres throws unless there is exactly one value.
      longueurRentree = LireNombres(r, 1, "the leg's length at stroke 0, metres")[0];
      if (!(longueurRentree > 0)) RefuserReglage(r, "retracted_length: the length is not positive");
    } else if (r.motCle == "stroke") {
      const std::vector<double> n = LireNombres(r, 2, "the smallest and largest stroke, metres");
      if (!(n[0] < n[1])) RefuserReglage(r, "stroke: the smallest stroke is not below the largest");
      courseMin = n[0];
      courseMax = n[1];
    } else {
      RefuserReglage(r, "unknown keyword '" + r.motCle +
                          "' in [platform] (keywords: base, base_joint, plate, plate_joint, retracted_length, stroke)");
    }
  }
  // Must wait until the loop is over, since the six joint lines may come in any order and between
  // other keywords.
  VerifierArticulations(chemin, base);
  VerifierArticulations(chemin, plateau);
  try {
    CGeometrieGough geometrie(base.articulations, plateau.articulations, longueurRentree, courseMin, courseMax);
    // A geometry whose home cannot be worked out would fail every solve: refuse it here.
    CCinematiqueGough verification(geometrie);
    return geometrie;
  } catch (const CErreurGeometrie& e) {
    // Adds the file name that the geometry's own message lacks. No line is named, as the fault may
    // come from several settings together: a retracted length of 0.5 and a stroke of -0.6 to 0.1
    // each pass above, yet the shortest leg would be -0.1 m.
    throw CErreurReglages(chemin + ": " + e.what());
  }
}
