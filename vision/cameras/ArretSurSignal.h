#pragma once

// From now on SIGINT and SIGTERM let go what FinAbrupte.h holds (the IEEE-1394 camera's capture,
// within a bounded wait whatever the camera does) before they end the process as they would
// have, so the shell sees the usual status for the signal (130, 143). A signal the program
// inherited as ignored (a background job of a non-interactive shell) stays ignored.
// Call it first in main, before any other thread exists: the signals are then blocked in every
// thread and taken by a thread of their own, which lives as long as the process.
void InstallerArretSurSignal();
