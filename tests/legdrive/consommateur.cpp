// Built against the installed leg drive by tests/support/construire_seul.sh: its own warning must
// not stop the build.
#include <legdrive/CGoughArt.h>
#warning "a consumer's own warning"
int main()
{
  CGoughArt art;
  return art.EstEnButee(0.4, 0) == 2 ? 0 : 1;
}
