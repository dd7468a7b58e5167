/*
 * Sleeps through usleep behind the CHorloge interface, with one shared instance created on first
 * use.
 */
#include <legdrive/CHorloge.h>

#include <unistd.h>

namespace
{

class CHorlogeSysteme : public CHorloge
{
public:
  void Dormir(unsigned int microsecondes) override { usleep(microsecondes); }
};

} // namespace

CHorloge& HorlogeSysteme()
{
  static CHorlogeSysteme horloge;
  return horloge;
}
