#pragma once
// The [camera] and [target] sections of the lab's settings file (the format is the kinematics'
// CLecteurReglages.h; the [platform] section is the kinematics' own).
//
//   [camera]
//   size WIDTH HEIGHT          pixels (default 640 480)
//   focal F                    focal length, pixels (default 800)
//   principal U0 V0            principal point, pixels; pixel (row i, column j) is centred on
//                              u = j, v = i (default 320 240)
//   pose X Y Z ROLL PITCH YAW  the camera's frame in the base frame (x along the image rows, y down
//                              its columns, z the optical axis), metres and degrees, turned as the
//                              plate is: R = Rz(yaw) Ry(pitch) Rx(roll) (default 0 0 H 180 0 0 with H
//                              0.5 m above the target top at the platform's home pose)
//   [target]
//   plate SIDE                 width of the square plate top, metres (default 0.2)
//   height H                   the plate top's height above the plate joints' plane, metres
//                              (default 0.02)
//   greys FLOOR PLATE DISC     grey levels 0 to 255 (default 20 40 220)
//   radius R                   the discs' radius, metres (default 0.008)
//   disc X Y                   a disc's centre in the plate frame, metres, one line per disc in
//                              the target's order; the first disc line drops the default five
//                              ((0.06, 0.06), (-0.06, 0.06), (-0.06, -0.06), (0.06, -0.06),
//                              (0.03, 0))
// Each keyword but disc is given at most once. A bad line throws CErreurReglages "FILE:LINE: ...".

#include <goughkin/CPosePlateau.h>
#include <scene/CPoseRigide.h>
#include <scene/CSceneLabo.h>

#include <string>

namespace scene
{

// The kinematics' pose (radians) as a rigid motion of the plate frame in the base.
CPoseRigide ConvertirPose(const CPosePlateau& pose);

// The default scene for a platform whose home is `repos`: the default camera 0.5 m above the
// target top at home.
CSceneLabo FormerSceneParDefaut(const CPosePlateau& repos);

// The scene of a settings file, its defaults for what the file leaves out.
CSceneLabo LireScene(const std::string& chemin, const CPosePlateau& repos);

} // namespace scene
