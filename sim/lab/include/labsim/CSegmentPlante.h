#pragma once
// The plant shared between the virtual card's legs and the virtual camera, in two processes: a
// POSIX shared-memory segment named after the lab (TALVEX_LAB=NAME gives "/talvex-lab-NAME"), in
// which the legs publish each leg's stroke with its time, and which the camera reads at each frame's
// exposure time.
//
// The segment starts with a checked header (magic, version, size, owner's user id): a segment of
// another version, size or owner is refused with one line that says what is wrong. Either process
// may create it; it stays in /dev/shm once both have ended, for the next run, whose legs start it
// afresh. The legs keep the latest kEchantillons samples; each is written under its own sequence
// number, so that a reader never takes a torn one, and a reader that finds its sample overwritten
// looks again. On the virtual clock the camera also says which time it needs next, and the legs wait
// before they overwrite that sample, so that frames do not depend on how fast either process runs.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace labsim
{

constexpr std::uint32_t kVersionSegment = 1;
// Seconds of history: the legs publish at each card read (about 6,000 a second on the real clock),
// and a frame that waits in the camera's ring for its dequeue is drawn as of its arrival.
constexpr std::size_t kEchantillons = 16384;

enum class CRoleSegment
{
  Jambes, // the only writer
  Camera
};

enum class CHorlogePlante : std::uint32_t
{
  Reelle = 1,    // times are CLOCK_MONOTONIC seconds, the same in every process
  Virtuelle = 2, // times are the legs' virtual seconds
};

// One publication of the legs: their time and strokes (metres, leg 0 first).
struct CEchantillonPlante
{
  double mInstant = 0;
  std::array<double, 6> mCourses{};
};

// A segment that cannot be used; what() is the line to print.
class CErreurSegment : public std::runtime_error
{
public:
  using std::runtime_error::runtime_error;
};

// What a reader finds for a time.
struct CLecturePlante
{
  enum class CEtat
  {
    Rien,     // nothing published yet
    Trouve,   // the latest sample at or before the time
    Perdu,    // every sample that old is overwritten: the oldest kept instead
    AvantTout // the time comes before the first sample: the first instead
  } mEtat = CEtat::Rien;
  CEchantillonPlante mEchantillon;
};

class CSegmentPlante
{
public:
  // The segment's name for a lab's name; CErreurSegment when the name cannot make one (empty, too
  // long, or with a character other than letters, digits, '.', '_' and '-').
  static std::string NommerSegment(const std::string& lab);

  // Opens the lab's segment, creating it when it does not exist yet. The legs take it over (a
  // segment whose legs have ended starts afresh; one whose legs run in another live process is
  // refused). CErreurSegment when it cannot be used.
  CSegmentPlante(const std::string& lab, CRoleSegment role, CHorlogePlante horloge);
  ~CSegmentPlante();
  CSegmentPlante(const CSegmentPlante&) = delete;
  CSegmentPlante& operator=(const CSegmentPlante&) = delete;

  const std::string& LireNom() const { return mNom; }

  // The legs: publishes a sample, later in time than the previous one. On the virtual clock it
  // first waits while the sample it would overwrite is the one a live camera still needs.
  void Publier(const CEchantillonPlante& echantillon);

  // The camera.
  CLecturePlante LireA(double instant) const;
  CLecturePlante LireDernier() const;
  // The legs' process that publishes (0: none ever took the segment) and whether it still runs.
  pid_t LireEcrivain() const;
  bool EstEcrivainVivant() const;
  // The clock the legs publish on (nothing before legs took the segment).
  std::optional<CHorlogePlante> LireHorlogeEcrivain() const;
  // Virtual clock: the time of the next frame, whose sample the legs keep until the next call.
  void AnnoncerBesoin(double instant);

private:
  struct CDonnees;
  std::optional<CEchantillonPlante> LireIndice(std::uint64_t indice) const;

  std::string mNom;
  CRoleSegment mRole;
  CHorlogePlante mHorloge;
  int mDescripteur = -1;
  CDonnees* mDonnees = nullptr;
};

} // namespace labsim
