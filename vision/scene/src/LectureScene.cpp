/*
 * Builds the lab's scene from a settings file, starting from the defaults in the model structs and
 * overwriting what the file gives. LireScene reads the camera, then the target, and only then
 * settles a camera pose the file left out, because that default depends on the target's height.
 * Each section is read in its own pass over the settings, and values are checked as they are read,
 * except the discs, which wait until the whole target section is known.
 */
#include <scene/LectureScene.h>

#include <goughkin/CLecteurReglages.h>

#include <cmath>
#include <map>

namespace scene
{
namespace
{

// Degrees per radian: multiplying by it takes the kinematics' angles to degrees.
constexpr double kDegre = 180 / 3.14159265358979323846;

void VerifierUnique(std::map<std::string, int>& premieres, const CReglage& r)
{
  // emplace leaves an existing entry alone, so on a repeat premiere still points to the line of
  // the first use, which the message quotes.
  const auto [premiere, nouvelle] = premieres.emplace(r.section + " " + r.motCle, r.ligne);
  if (!nouvelle) {
    RefuserReglage(r, r.motCle + " is given twice (first on line " + std::to_string(premiere->second) + ")");
  }
}

unsigned LireTaille(const CReglage& r, double valeur)
{
  // The test is written as a negation so that NaN is refused too. The range is checked before the
  // cast, as converting a double that does not fit an unsigned is undefined.
  if (!(valeur >= 2 && valeur <= 16384 && valeur == std::floor(valeur))) {
    RefuserReglage(r, "size: '" + std::to_string(valeur) + "' is not a whole number of pixels from 2 to 16384");
  }
  return static_cast<unsigned>(valeur);
}

// i is the value's place on the line, used to quote the text as written in the message.
int LireGris(const CReglage& r, std::size_t i, double valeur)
{
  if (!(valeur >= 0 && valeur <= 255 && valeur == std::floor(valeur))) {
    RefuserReglage(r, "greys: '" + r.valeurs[i] + "' is not a whole grey level from 0 to 255");
  }
  return static_cast<int>(valeur);
}

void LireCamera(const std::string& chemin, CModeleCamera& camera, bool& poseDonnee)
{
  std::map<std::string, int> premieres;
  for (const CReglage& r : LireReglages(chemin, "camera")) {
    VerifierUnique(premieres, r);
    if (r.motCle == "size") {
      const auto n = LireNombres(r, 2, "the image's width and height in pixels");
      camera.mLargeur = LireTaille(r, n[0]);
      camera.mHauteur = LireTaille(r, n[1]);
    } else if (r.motCle == "focal") {
      camera.mFocale = LireNombres(r, 1, "the focal length in pixels")[0];
      if (!(camera.mFocale > 0)) RefuserReglage(r, "focal: the focal length is not positive");
    } else if (r.motCle == "principal") {
      const auto n = LireNombres(r, 2, "the principal point's u and v in pixels");
      camera.mU0 = n[0];
      camera.mV0 = n[1];
    } else if (r.motCle == "pose") {
      const auto n = LireNombres(r, 6, "X Y Z in metres and ROLL PITCH YAW in degrees");
      camera.mPose = FormerPoseRoulisTangageLacet(n[0], n[1], n[2], n[3], n[4], n[5]);
      // Tells LireScene to keep this pose instead of computing the default one.
      poseDonnee = true;
    } else {
      RefuserReglage(r, "unknown keyword '" + r.motCle + "' in [camera] (keywords: size, focal, principal, pose)");
    }
  }
}

void LireCible(const std::string& chemin, CModeleCible& cible)
{
  std::map<std::string, int> premieres;
  std::vector<CReglage> disques;
  for (const CReglage& r : LireReglages(chemin, "target")) {
    // Disc lines may repeat, so they skip the uniqueness check. They are set aside because the
    // radius and plate width they are checked against may come later in the section.
    if (r.motCle == "disc") {
      disques.push_back(r);
      continue;
    }
    VerifierUnique(premieres, r);
    if (r.motCle == "plate") {
      cible.mCote = LireNombres(r, 1, "the plate top's width in metres")[0];
      if (!(cible.mCote > 0)) RefuserReglage(r, "plate: the width is not positive");
    } else if (r.motCle == "height") {
      cible.mHauteur = LireNombres(r, 1, "the plate top's height above the plate joints' plane in metres")[0];
    } else if (r.motCle == "greys") {
      const auto n = LireNombres(r, 3, "the grey levels of the floor, the plate top and the discs");
      cible.mGrisSol = LireGris(r, 0, n[0]);
      cible.mGrisPlateau = LireGris(r, 1, n[1]);
      cible.mGrisDisques = LireGris(r, 2, n[2]);
    } else if (r.motCle == "radius") {
      cible.mRayon = LireNombres(r, 1, "the discs' radius in metres")[0];
      if (!(cible.mRayon > 0)) RefuserReglage(r, "radius: the radius is not positive");
    } else {
      RefuserReglage(r,
                     "unknown keyword '" + r.motCle + "' in [target] (keywords: plate, height, greys, radius, disc)");
    }
  }
  // The defaults go only when the file has a disc line of its own; otherwise they stay and are
  // still checked below.
  if (!disques.empty()) cible.mDisques.clear();
  for (const CReglage& r : disques) {
    const auto n = LireNombres(r, 2, "the disc's centre X Y in the plate frame, metres");
    cible.mDisques.push_back({n[0], n[1]});
  }
  // The picture draws each disc over the plate top: one that leaves it would be drawn wrong.
  const auto lignes = disques.size();
  for (std::size_t i = 0; i < cible.mDisques.size(); ++i) {
    const auto& d = cible.mDisques[i];
    // The default disc at 0.06 reaches 0.068, within the 0.1 half-width of the default plate; a
    // plate of 0.12 has a half-width of 0.06 and is refused.
    if (std::fabs(d[0]) + cible.mRayon > cible.mCote / 2 || std::fabs(d[1]) + cible.mRayon > cible.mCote / 2) {
      const std::string texte = "disc: the disc at " + std::to_string(d[0]) + " " + std::to_string(d[1]) +
                                " does not lie wholly on the plate top";
      // With disc lines, mDisques[i] came from disques[i], so the error can point to its line.
      // Default discs have no line, and the error names only the file.
      if (i < lignes) RefuserReglage(disques[i], texte);
      throw CErreurReglages(chemin + ": " + texte + " (the default discs on this plate)");
    }
  }
}

} // namespace

CPoseRigide ConvertirPose(const CPosePlateau& pose)
{
  return FormerPoseRoulisTangageLacet(pose.x, pose.y, pose.z, pose.roulis * kDegre, pose.tangage * kDegre,
                                      pose.lacet * kDegre);
}

CSceneLabo FormerSceneParDefaut(const CPosePlateau& repos)
{
  CSceneLabo scene;
  // The height is the default target's, since no file is read here.
  scene.mCamera = FormerCameraParDefaut(repos.z + scene.mCible.mHauteur);
  return scene;
}

CSceneLabo LireScene(const std::string& chemin, const CPosePlateau& repos)
{
  CSceneLabo scene;
  bool poseDonnee = false;
  LireCamera(chemin, scene.mCamera, poseDonnee);
  LireCible(chemin, scene.mCible);
  // Must follow LireCible, which may change the height: home at 0.3 and a height of 0.05 put the
  // camera at z = 0.85.
  if (!poseDonnee) {
    const CModeleCamera defaut = FormerCameraParDefaut(repos.z + scene.mCible.mHauteur);
    // Only the pose is copied, so a size, focal length or principal point read from the file
    // survives.
    scene.mCamera.mPose = defaut.mPose;
  }
  return scene;
}

} // namespace scene
