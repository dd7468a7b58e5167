#pragma once

#include <cstdint>
#include <string>

namespace dc1394sim
{

// The bus's isochronous channel of one camera, shared by every program on the machine's virtual
// bus: the lock of a file named after the camera's GUID in the bus's directory, which the system
// lets go when its holder stops the capture or ends in any way.
class CCanalIsochrone
{
public:
  // No directory: every program has a bus of its own.
  CCanalIsochrone(std::string dossierBus, uint64_t guid);
  CCanalIsochrone(const CCanalIsochrone&) = delete;
  CCanalIsochrone& operator=(const CCanalIsochrone&) = delete;
  ~CCanalIsochrone();

  // False when another program holds it.
  bool Prendre();
  void Rendre();

private:
  std::string mFichier;
  int mFd = -1;
};

// The directory where the programs' virtual buses meet, made for this user if need be; "" (after
// a line on standard error) when it cannot be used safely.
std::string PreparerDossierBus(const std::string& dossier);

} // namespace dc1394sim
