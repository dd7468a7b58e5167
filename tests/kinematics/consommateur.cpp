// Built against the installed kinematics by tests/support/construire_seul.sh: its own warning must
// not stop the build, and it solves home.
#include <goughkin/CCinematiqueGough.h>
#warning "a consumer's own warning"
int main()
{
  const CCinematiqueGough c;
  const CResultatDirecte r = c.CalculerDirecte({0.07, 0.07, 0.07, 0.07, 0.07, 0.07});
  return r.pose && r.pose->z > 0.3845 && r.pose->z < 0.3847 ? 0 : 1;
}
