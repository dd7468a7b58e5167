#pragma once
// The virtual camera's picture of the lab: the floor, the plate top at its pose, the discs on it,
// in exact perspective, anti-aliased, with the sensor's Gaussian noise.

#include <scene/CModeleCamera.h>
#include <scene/CModeleCible.h>
#include <scene/CPoseRigide.h>

#include <cstdint>
#include <vector>

namespace labsim
{

class CRenduScene
{
public:
  // `bruit`: standard deviation of the sensor's noise in grey levels (0: none); the same seed gives
  // the same noise, frame after frame.
  CRenduScene(const scene::CModeleCamera& camera, const scene::CModeleCible& cible, double bruit, std::uint64_t graine);

  // One frame, row after row, camera.mLargeur x camera.mHauteur grey levels: the plate at
  // `posePlaque` in the base, or the floor alone when it is null or not wholly in front of the
  // camera. Every pixel is the mean of the scene over its square (the plate's edges exactly, the
  // discs' by 8 x 8 samples where an edge crosses the pixel), plus noise, rounded and clipped to
  // 0..255.
  void Rendre(const scene::CPoseRigide* posePlaque, std::vector<unsigned char>& pixels);

private:
  void PeindrePlateau(const scene::CMatrice3& homographie);
  void PeindreDisque(const scene::CMatrice3& conique);
  void Quantifier(std::vector<unsigned char>& pixels);

  scene::CModeleCamera mCamera;
  scene::CModeleCible mCible;
  double mBruit;
  std::uint64_t mEtatAleatoire;
  std::vector<float> mTableBruit; // Gaussian draws, picked at random for each pixel
  std::vector<float> mLuminance;  // the noiseless frame
};

} // namespace labsim
