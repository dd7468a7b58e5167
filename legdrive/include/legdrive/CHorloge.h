#pragma once
// The pauses of the leg drive: the end-of-motion wait's final second and the velocity loop's sleep
// of each period. The system clock sleeps; a test puts its own in their place so as to see every
// pause without waiting for it.

class CHorloge
{
public:
  virtual ~CHorloge() = default;
  // Pauses the calling thread for this many microseconds (usleep).
  virtual void Dormir(unsigned int microsecondes) = 0;
};

// The clock every drive object starts with: usleep.
CHorloge& HorlogeSysteme();
