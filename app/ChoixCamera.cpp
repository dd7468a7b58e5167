/*
 * Builds the camera that a KIND[:ID] text asks for. ChoisirCamera cuts the text at its first
 * colon, picks the class from the kind and refuses an ID it can already see is unusable. On
 * request it wraps the result in CCameraNommee, which forwards each call and prints the camera's
 * description after opening.
 */
#include "ChoixCamera.h"

#include <cstdint>
#include <cstdlib>

#include "CCamera1394.h"
#include "CCameraGenICam.h"
#include "CCameraV4L2.h"
#include "Console.h"

namespace
{
// Names the camera on standard error once it is open.
class CCameraNommee final : public CCamera
{
public:
  explicit CCameraNommee(std::unique_ptr<CCamera> camera) : mCamera(std::move(camera)) {}
  void Ouvrir(vpImage<unsigned char>& I) override
  {
    // The description is read only after this call, and if opening throws, nothing is printed.
    mCamera->Ouvrir(I);
    // The IEEE-1394 camera names itself as it opens: it has no description to give here.
    if (!mNommee && !mCamera->Decrire().empty()) {
      // A second opening does not print the line again.
      mNommee = true;
      EcrireEtVider(stderr, "camera: " + mCamera->Decrire() + "\n");
    }
  }
  void FixerCadenceStandard() override { mCamera->FixerCadenceStandard(); }
  void Acquerir(vpImage<unsigned char>& I) override { mCamera->Acquerir(I); }
  std::string Decrire() const override { return mCamera->Decrire(); }

private:
  std::unique_ptr<CCamera> mCamera;
  bool mNommee = false;
};
// A GUID of up to 16 hexadecimal digits, 0x optional.
uint64_t LireGuid(const std::string& texte)
{
  // Drops one prefix only: "0x00ff" becomes "00ff", read as 255, while "0x" alone leaves nothing
  // and is refused below.
  const std::string chiffres = texte.rfind("0x", 0) == 0 || texte.rfind("0X", 0) == 0 ? texte.substr(2) : texte;
  if (chiffres.empty() || chiffres.size() > 16 ||
      chiffres.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw CErreurChoixCamera("--camera 1394:" + texte + ": not a GUID (up to 16 hexadecimal digits)");
  }
  // Sixteen hexadecimal digits fill exactly 64 bits, so after the checks above the conversion
  // cannot overflow.
  return std::strtoull(chiffres.c_str(), nullptr, 16);
}
} // namespace

const char* const kAideChoixCamera =
  "  --camera KIND[:ID]   the camera: 1394[:GUID] (the IEEE-1394 camera of that hexadecimal GUID,\n"
  "                       else TALVEX_CAMERA_GUID's, else the first of the bus: the default),\n"
  "                       genicam[:DEVICE-ID] (a GigE Vision or USB3 Vision camera through Aravis:\n"
  "                       its device ID, such as Vendor-SERIAL, or its address; the first found\n"
  "                       by default), v4l2[:/dev/videoN] (a V4L2 capture device, such as a UVC\n"
  "                       webcam: /dev/video0 by default)\n";

std::unique_ptr<CCamera> ChoisirCamera(const std::string& choix, bool nommer)
{
  const auto deuxPoints = choix.find(':');
  // Without a colon deuxPoints is npos and substr takes the whole text as the kind. An ID may
  // itself hold colons, since only the first one splits.
  const std::string genre = choix.substr(0, deuxPoints);
  const bool avecId = deuxPoints != std::string::npos;
  const std::string identifiant = avecId ? choix.substr(deuxPoints + 1) : std::string();
  std::unique_ptr<CCamera> camera;
  // A bare "1394" leaves the choice to the default constructor, while "1394:" goes on to LireGuid,
  // which refuses the empty GUID.
  if (genre == "1394" && !avecId) {
    camera = std::make_unique<CCamera1394>();
  } else if (genre == "1394") {
    camera = std::make_unique<CCamera1394>(LireGuid(identifiant));
  } else if (genre == "genicam" && !(avecId && identifiant.empty())) {
    // Lets "genicam" through with an empty identifier, but not "genicam:", where a colon promises
    // an ID that is missing. The v4l2 branch follows the same rule.
    camera = std::make_unique<CCameraGenICam>(identifiant);
  } else if (genre == "genicam") {
    throw CErreurChoixCamera("--camera genicam: an empty device ID");
  } else if (genre == "v4l2" && !(avecId && identifiant.empty())) {
    camera = std::make_unique<CCameraV4L2>(avecId ? identifiant : "/dev/video0");
  } else if (genre == "v4l2") {
    throw CErreurChoixCamera("--camera v4l2: an empty device node");
  } else {
    throw CErreurChoixCamera("unknown camera kind \"" + genre + "\" (1394, genicam or v4l2)");
  }
  if (nommer) {
    // The wrapper takes ownership of the camera.
    return std::make_unique<CCameraNommee>(std::move(camera));
  }
  return camera;
}
