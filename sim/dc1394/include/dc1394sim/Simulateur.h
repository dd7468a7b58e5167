#pragma once
// A virtual IEEE-1394 (IIDC) camera for machines without the bus. It answers, at libdc1394's door,
// every dc1394_* call that Debian's ViSP 3.5 (libvisp_sensor) and talvex make, using libdc1394's
// public header for the types and never calling the real library. Frames come from recorded
// footage, converted to the colour coding of the camera's video mode.
//
// Two ways to use it:
//  - Preloaded under any unmodified program: LD_PRELOAD=/path/to/libdc1394sim.so talvex
//    (under a sanitized program, the sanitizer's runtime must come first in LD_PRELOAD).
//  - Linked into a test program (CMake target dc1394sim_core): CCameraVirtuelle with a
//    CHorlogeVirtuelle and a CJournal of the test's own.
//
// Settings of the preloaded library, from the environment (a value it cannot use is reported on
// standard error and its default kept):
//   DC1394SIM_CAMERAS     cameras on the bus (default 1; 0: no camera)
//   DC1394SIM_GUID        first camera's GUID in hexadecimal (default 0814436102a1b2c3; the next
//                         cameras take the following numbers)
//   DC1394SIM_VENDOR, DC1394SIM_MODEL   vendor and model names
//   DC1394SIM_MODES       video modes the camera lists, comma-separated, among FORMAT7_0 (8-bit
//                         grey at the footage's own size), 640x480_MONO8, 640x480_YUV422,
//                         640x480_RGB8 and 640x480_MONO16 (default: all five). In the 640x480
//                         modes the footage image is centred on black.
//   DC1394SIM_MODE        the mode the camera is in at power-up (default FORMAT7_0)
//   DC1394SIM_RATES       frame rates listed for the standard modes (default 7.5,15,30,60)
//   DC1394SIM_RATE        rate at power-up, also Format 7's until its frame-rate feature is set
//                         (default 15)
//   DC1394SIM_FORMAT7_RATE_FEATURE  1 (default): the camera has the frame-rate feature with
//                         absolute control (1.875 to 60 frames per second); 0: it has none
//   DC1394SIM_PACE        frames per second whatever rate was set (benchmarks; default: as set)
//   DC1394SIM_FOOTAGE     pattern of the 8-bit binary PGM footage (regular files, at most 16384
//                         pixels a side), numbered from 1: one %d or %0Nd (N up to 10), %% for a
//                         percent sign (default
//                         /usr/share/visp-images-data/ViSP-images/mire-2/image.%04d.pgm); footage
//                         that cannot be read is said on standard error with the file tried
//   DC1394SIM_FOOTAGE_END stop (default: once the footage is played, dequeues fail) or loop
//   DC1394SIM_CLOCK       real (default: the monotonic clock) or virtual (a dequeue that waits for
//                         the next frame gets it at once; the camera's time moves only then)
//   DC1394SIM_FAULTS      comma-separated: new (dc1394_new gives no context), camera_new (no
//                         camera of the list can be created), capture_setup (no bandwidth),
//                         rate (the camera refuses every frame rate), transmission (it does not
//                         start), trigger (it waits for an external trigger that never comes: it
//                         transmits, but sends no frame)
//   DC1394SIM_POWER       on (default) or off: the camera's power at start (a camera powered off
//                         sends nothing; ViSP powers it off when it closes it)
//   DC1394SIM_1394B       1: the camera is 1394B capable (default 0)
//   DC1394SIM_OPERATION_MODE, DC1394SIM_ISO_SPEED   legacy (default) or 1394b, and 100 to 3200
//                         (default 400; over 400 only in 1394b): as a previous program left them.
//                         The bus's path carries S400: frames sent faster never arrive
//   DC1394SIM_BUS         directory where the programs of the machine share the bus (default
//                         /tmp/dc1394sim-<uid>, made for this user alone; empty: a bus for each
//                         program): a camera's isochronous channel is taken by the capture that
//                         set it up, so a second capture of that camera, from another program or
//                         another handle, fails for want of it, as on a real bus
//   DC1394SIM_UNPLUG_AFTER  the camera is unplugged once it has delivered that many frames: every
//                         later dequeue fails (0: it never delivers one)
//   TALVEX_LAB            NAME: the simulated lab. The first camera renders the plate that the
//                         virtual card's legs (run with the same TALVEX_LAB) move, instead of
//                         playing footage: at each frame's arrival it reads the legs' strokes from
//                         the shared segment /talvex-lab-NAME, works out the plate's pose by the
//                         forward kinematics and draws the target on it (CSceneLab.h). Until the
//                         legs publish it shows the home pose; when the strokes give no pose, or
//                         the plate leaves the view, it says so and shows the floor alone. A
//                         segment of another version, size or owner is refused in one line and
//                         dc1394_new fails. With DC1394SIM_CLOCK=virtual the camera's time is the
//                         legs' virtual time (APCI3120_SIM_LEG_CLOCK=virtual): a frame waits for
//                         the legs to reach it (or for legs to start, when none ever took the
//                         segment; not for legs that ended), and the legs keep its sample, so that
//                         a run on a new lab whose camera starts first gives the same frames
//                         every time
//   TALVEX_LAB_GEOMETRY   the lab's settings file: [platform] for the kinematics, [camera] and
//                         [target] for the scene (scene/LectureScene.h); default: the defaults
//   DC1394SIM_NOISE       the lab's sensor noise, standard deviation in grey levels (default 2)
//   DC1394SIM_SEED        the noise's seed, a whole number (default 1)
//   DC1394SIM_HIDE_DISC   DISC or DISC@SECONDS: a scripted fault of the lab's camera: the disc DISC
//                         (target order, from 0) painted out, in the plate's grey, from the first
//                         frame exposed at SECONDS (camera seconds; default 0) on; the truth file
//                         still says where it is
//   DC1394SIM_TRUTH       file of the lab's ground truth: after a '#' line naming the columns, one
//                         line a frame delivered: its index among the frames delivered (from 0),
//                         its exposure time (its arrival, in the camera's seconds), the six strokes
//                         used (metres, leg 0 first), the plate's pose (x y z metres, roll pitch yaw
//                         degrees, as the kinematics defines them) and u v of each disc in the
//                         target's order (the centroid of its image's area); nan where the frame
//                         shows no plate
//   DC1394SIM_REPORT      file the report is written to when the process ends, and at every
//                         capture set-up and stop and transmission switch: "captures still set
//                         up: N" and "transmissions still on: N" (as the report was written), then
//                         the lines of CJournal::RedigerRapport. Only a regular file is replaced
//                         (never a device, never through a symbolic link), by one written under
//                         an unpredictable name beside it
//
// Timing and buffers: while transmission is on, a frame arrives every frame period of the rate
// set (or of the frame-rate feature's value in Format 7). dc1394_capture_setup makes the ring of
// DMA buffers asked for; an arriving frame fills a free buffer, or is dropped when none is free.
// A dequeue takes the oldest full buffer (its frames_behind counts the full ones left) and with
// the wait policy blocks until the next frame arrives. An enqueued buffer is overwritten at once,
// so a frame read after it was given back shows as noise.
//
// Strictness: each of these is a misuse, written to standard error at once ("dc1394sim: misuse:
// ...") and listed in the report; the call fails: calls on a null, unknown or freed context or
// camera; a context freed before its cameras; a mode, rate or colour coding the camera does not
// list; a mode, rate, ISO speed or operation mode set while the capture is set up; a second
// capture set-up by the same handle; a dequeue or enqueue by a handle that did not set up the
// capture (the capture is the handle's, as in libdc1394), or a dequeue that would wait forever
// (every buffer out, transmission off); a null frame enqueued, or one that is not out; a capture
// stopped with frames out; a camera freed with its capture set up, or with the transmission it
// started still on; a capture still set up, or a transmission still on, when the process ends.
// The report keeps the first CJournal::kTramesGardees frames and CJournal::kLignesGardees notes
// and misuses; its counts stay exact.

#include "dc1394sim/CCameraVirtuelle.h"
#include "dc1394sim/Encodage.h"
#include "dc1394sim/CHorloge.h"
#include "dc1394sim/CJournal.h"
#include "dc1394sim/CReglages.h"
