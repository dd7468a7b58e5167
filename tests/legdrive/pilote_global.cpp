// A program whose drive object is a global: it is destroyed after main returns, among the program's
// other static objects, and closes its cards then. Built linked to the virtual driver (which it then
// scripts itself) and, without it, to run under the preloaded one.
#include <legdrive/CGoughArt.h>

#ifdef LEGDRIVE_TEST_LINKED_DRIVER
#include <apci3120sim/PiloteVirtuel.h>
#endif

#include <cstdio>

CGoughArt gArt;

int main()
{
#ifdef LEGDRIVE_TEST_LINKED_DRIVER
  apci3120sim::ChoisirDisposition(apci3120sim::CDisposition::Dev);
  apci3120sim::CNoeud noeud;
  noeud.mNom = "0";
  apci3120sim::AjouterNoeud(noeud);
#endif
  std::FILE* silence = std::freopen("/dev/null", "w", stdout);
  if (silence == nullptr) return 2;
  gArt.Ouvrir();
  double positions[6];
  return gArt.LireCodeurs(positions) == 0 ? 0 : 1;
}
