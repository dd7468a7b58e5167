#pragma once

#include <sys/types.h>

#include <string>

// A private virtual X server (Xvfb) for one test program: started on a display number that it
// picks itself, named in DISPLAY while it runs, stopped by the destructor.
class CServeurX
{
public:
  CServeurX();
  ~CServeurX();
  CServeurX(const CServeurX&) = delete;
  CServeurX& operator=(const CServeurX&) = delete;

  const std::string& LireNom() const { return mNom; } // such as ":3"

private:
  pid_t mPid = -1;
  std::string mNom;
};
