// Opens the card, reads the six leg sensor codes and prints them.
#include <legdrive/CGoughArt.h>

#include <cstdio>

int main()
{
  CGoughArt art;
  art.Ouvrir();
  double codes[6];
  const int resultat = art.LireTensionsCodeurs(codes);
  for (int jambe = 0; jambe < 6; ++jambe) std::printf("leg %d: sensor code %.0f\n", jambe, codes[jambe]);
  art.Fermer();
  return resultat == 0 ? 0 : 1;
}
