#pragma once

// From now on SIGINT and SIGTERM stop the IEEE-1394 camera's capture (FermerCamera1394Ouverte)
// before they end the process as they would have, so the shell sees the usual status for the
// signal. Call it first in main, before any other thread exists: the two signals are then
// blocked in every thread and taken by a thread of their own, which lives as long as the process.
void InstallerArretSurSignal();
