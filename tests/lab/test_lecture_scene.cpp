// The [camera] and [target] sections of real settings files.
#include <goughkin/CCinematiqueGough.h>
#include <goughkin/CLecteurReglages.h>
#include <scene/LectureScene.h>
#include <scene/ProjectionCible.h>

#include "support/CDossierTemporaire.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

namespace
{

// Writes small settings files to disk, has scene::LireScene parse them, and compares the camera
// and target it returns with expected values. Each test starts with its own temporary folder and
// with the rest pose of the kinematics, which the reader needs to place the default camera above
// the plate. Valid files exercise defaults and overrides, while broken ones must raise
// CErreurReglages. The last two tests bypass the files: they project the default scene's discs and
// convert a platform pose directly.
class LectureScene : public ::testing::Test
{
protected:
  std::string Ecrire(const std::string& texte)
  {
    // The name is the same on each call, so a second call in one test overwrites the first file; a
    // scene must be read before the next text is written.
    const std::string chemin = mDossier.LireChemin() + "/lab.conf";
    // The unnamed stream is destroyed at the semicolon, which flushes and closes the file before
    // its path is handed to the reader.
    std::ofstream(chemin) << texte;
    return chemin;
  }
  CDossierTemporaire mDossier;
  CPosePlateau mRepos = CCinematiqueGough().PoseRepos();
};

TEST_F(LectureScene, UnFichierSansCameraNiCibleDonneLaSceneParDefaut)
{
  const scene::CSceneLabo s = scene::LireScene(Ecrire("# the platform only\nstroke 0 0.14\n"), mRepos);
  EXPECT_EQ(s.mCamera.mLargeur, 640u);
  EXPECT_EQ(s.mCamera.mHauteur, 480u);
  EXPECT_EQ(s.mCamera.mFocale, 800);
  EXPECT_EQ(s.mCamera.mU0, 320);
  EXPECT_EQ(s.mCamera.mV0, 240);
  // 0.5 m above the target top at home, looking down, image x along the base's x.
  EXPECT_NEAR(s.mCamera.mPose.mTranslation[2], mRepos.z + 0.02 + 0.5, 1e-12);
  const scene::CMatrice3 bas{{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}};
  for (int i = 0; i < 3; ++i) {
    // The tolerance leaves room for a half turn computed in floating point, where the sine of pi
    // comes out near 1.2e-16 instead of 0.
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(s.mCamera.mPose.mRotation[i][j], bas[i][j], 1e-15);
  }
  EXPECT_EQ(s.mCible.mDisques.size(), 5u);
  EXPECT_EQ(s.mCible.mGrisDisques, 220);
}

TEST_F(LectureScene, LesReglagesDonnesRemplacentLesDefauts)
{
  const scene::CSceneLabo s = scene::LireScene(Ecrire("[camera]\n"
                                                      "size 1280 960   # twice as fine\n"
                                                      "focal 1600\n"
                                                      "principal 640.5 480\n"
                                                      "pose 0.01 0 1.2 180 0 90\n"
                                                      "[platform]\n"
                                                      "stroke 0 0.14\n"
                                                      "[target]\n"
                                                      "plate 0.3\n"
                                                      "height 0.01\n"
                                                      "greys 0 60 250\n"
                                                      "radius 0.01\n"
                                                      "disc 0.1 0\n"
                                                      "disc 0 -0.1\n"),
                                               mRepos);
  EXPECT_EQ(s.mCamera.mLargeur, 1280u);
  EXPECT_EQ(s.mCamera.mHauteur, 960u);
  EXPECT_EQ(s.mCamera.mFocale, 1600);
  EXPECT_EQ(s.mCamera.mU0, 640.5);
  EXPECT_EQ(s.mCamera.mPose.mTranslation[0], 0.01);
  EXPECT_EQ(s.mCamera.mPose.mTranslation[2], 1.2);
  // Yaw 90 after roll 180: the image's x along the base's y.
  EXPECT_NEAR(s.mCamera.mPose.mRotation[1][0], 1, 1e-12);
  EXPECT_EQ(s.mCible.mCote, 0.3);
  EXPECT_EQ(s.mCible.mHauteur, 0.01);
  EXPECT_EQ(s.mCible.mGrisSol, 0);
  EXPECT_EQ(s.mCible.mGrisPlateau, 60);
  EXPECT_EQ(s.mCible.mGrisDisques, 250);
  EXPECT_EQ(s.mCible.mRayon, 0.01);
  // Two disc lines give two discs: they replace the five defaults and are not added to them. A
  // wrong count stops the test before index 1 is used.
  ASSERT_EQ(s.mCible.mDisques.size(), 2u);
  EXPECT_EQ(s.mCible.mDisques[1][1], -0.1);
}

TEST_F(LectureScene, UneLigneFausseEstRefuseeAvecSonFichierEtSaLigne)
{
  struct CCas
  {
    const char* texte;
    // Counted from 1 over the whole file, blank lines and section headers included.
    int ligne;
    const char* message;
  } cas[] = {
    {"[camera]\nzoom 2\n", 2, "unknown keyword 'zoom' in [camera] (keywords: size, focal, principal, pose)"},
    {"[camera]\nfocal 800\nfocal 900\n", 3, "focal is given twice (first on line 2)"},
    {"[camera]\nfocal -1\n", 2, "focal: the focal length is not positive"},
    {"[camera]\nfocal 8OO\n", 2, "8OO"},
    {"[camera]\nsize 640\n", 2, "size"},
    {"[camera]\nsize 640.5 480\n", 2, "is not a whole number of pixels from 2 to 16384"},
    {"[camera]\npose 0 0 1 180 0\n", 2, "X Y Z in metres and ROLL PITCH YAW in degrees"},
    {"\n[target]\nradius 0\n", 3, "radius: the radius is not positive"},
    {"[target]\ngreys 20 40 256\n", 2, "greys: '256' is not a whole grey level from 0 to 255"},
    {"[target]\ngreys 20 40.5 200\n", 2, "greys: '40.5' is not a whole grey level"},
    {"[target]\ncolour 1\n", 2, "unknown keyword 'colour' in [target]"},
    {"[target]\ndisc 0 0\ndisc 0.099 0\n", 3,
     "disc: the disc at 0.099000 0.000000 does not lie wholly on the plate top"},
    {"[target]\nplate 0.2\nplate 0.3\n", 3, "plate is given twice (first on line 2)"},
  };
  for (const CCas& c : cas) {
    const std::string chemin = Ecrire(c.texte);
    try {
      scene::LireScene(chemin, mRepos);
      ADD_FAILURE() << c.texte << ": accepted";
    } catch (const CErreurReglages& e) {
      const std::string texte = e.what();
      // Searching backwards from position 0 can match at the very start and nowhere else, so the
      // message must begin with the path and line, as in "lab.conf:2: " after the folder.
      EXPECT_EQ(texte.rfind(chemin + ":" + std::to_string(c.ligne) + ": ", 0), 0u) << texte;
      EXPECT_NE(texte.find(c.message), std::string::npos) << texte;
    }
  }
  // A smaller plate under the default discs.
  try {
    // The default corner discs are centred 0.06 m from the middle on both axes, but this plate
    // reaches just 0.05 m.
    scene::LireScene(Ecrire("[target]\nplate 0.1\n"), mRepos);
    ADD_FAILURE() << "accepted";
  } catch (const CErreurReglages& e) {
    EXPECT_NE(std::string(e.what()).find("the default discs on this plate"), std::string::npos) << e.what();
  }
  EXPECT_THROW(scene::LireScene(mDossier.LireChemin() + "/absent.conf", mRepos), CErreurReglages);
}

TEST_F(LectureScene, ALaMaisonDeLaCinematiqueLesDisquesTombentAuxPointsConvenus)
{
  const scene::CSceneLabo s = scene::FormerSceneParDefaut(mRepos);
  const auto centres = scene::CalculerCentresDisques(s.mCamera, s.mCible, scene::ConvertirPose(mRepos));
  ASSERT_TRUE(centres);
  // At a depth of 0.5 m, a focal length of 800 gives 1600 pixels per metre. A disc at (0.06, 0.06)
  // lands 96 pixels right of and above the centre (320, 240), at (416, 144), because image y runs
  // against the base's y. The fifth, 0.03 m along x, keeps the pattern from looking the same after
  // a quarter turn.
  const double attendus[5][2] = {{416, 144}, {224, 144}, {224, 336}, {416, 336}, {368, 240}};
  for (int d = 0; d < 5; ++d) {
    EXPECT_NEAR((*centres)[d][0], attendus[d][0], 1e-6) << d;
    EXPECT_NEAR((*centres)[d][1], attendus[d][1], 1e-6) << d;
  }
}

TEST_F(LectureScene, LaPoseDeLaCinematiqueDevientLeMouvementRigideDuPlateau)
{
  CPosePlateau pose;
  pose.x = 0.01;
  pose.y = -0.02;
  pose.z = 0.4;
  pose.roulis = 0.1;
  pose.tangage = -0.05;
  pose.lacet = 0.3;
  const scene::CPoseRigide r = scene::ConvertirPose(pose);
  // Rz(yaw) Ry(pitch) Rx(roll) applied to the plate's x axis, written out.
  const double cy = std::cos(0.3), sy = std::sin(0.3), cp = std::cos(-0.05), sp = std::sin(-0.05);
  EXPECT_NEAR(r.mRotation[0][0], cy * cp, 1e-15);
  EXPECT_NEAR(r.mRotation[1][0], sy * cp, 1e-15);
  EXPECT_NEAR(r.mRotation[2][0], -sp, 1e-15);
  // The plate's origin has nothing to rotate, so what comes back is the translation alone and can
  // be compared exactly.
  const scene::CVecteur3 p = scene::Appliquer(r, {0, 0, 0});
  EXPECT_EQ(p[0], 0.01);
  EXPECT_EQ(p[2], 0.4);
}

} // namespace
