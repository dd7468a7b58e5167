/*
 * Holds the exit-status section of two help texts, one string per program. As inline constexpr
 * pointers they can be included from several files, and they are ready before any global string
 * that is built from them, such as kAideRelecture. Each text brings its own heading and final
 * newline, so it can be appended to a help text as it is.
 */
#pragma once
// The exit statuses that talvex --help and talvex-replay --help print. Written by
// scripts/exit-statuses from doc/exit-statuses: edit that table and run the script.
// clang-format off
inline constexpr const char* kStatutsSortieTalvex =
  "Exit status:\n"
  "  0    after the ten reports (also after tracking stopped on a failed grab or a lost\n"
  "       window: the reports then repeat the last dots found)\n"
  "  1    standard output cannot be written (a full disk, a closed pipe); one line on\n"
  "       standard error says why\n"
  "  2    a bad command line\n"
  "  3    the window was closed, or its X server lost, before a dot was clicked\n"
  "  5    memory ran out; one line on standard error says so\n"
  "  255  the tracker stopped the run: the camera cannot start (or its first frame is under\n"
  "       2x2 pixels), the camera kind is unknown, or a frame shows no dot; with no camera on\n"
  "       the bus the program prints \"Impossible de detecter la camera\" and nothing else\n"
  ;
// Status 2 covers a screenshot place refused before tracking starts, and status 4 a write that
// fails later, which the other table does not have.
inline constexpr const char* kStatutsSortieRelecture =
  "Exit status:\n"
  "  0    after the ten reports (also after tracking stopped on a failed grab or a lost\n"
  "       window: the reports then repeat the last dots found)\n"
  "  1    standard output cannot be written (a full disk, a closed pipe); one line on\n"
  "       standard error says why\n"
  "  2    a bad command line, footage that cannot be read, or a screenshot that cannot be\n"
  "       written where asked\n"
  "  3    the window was closed, or its X server lost, before a dot was clicked\n"
  "  4    the screenshot could not be written\n"
  "  5    memory ran out; one line on standard error says so\n"
  "  255  the tracker stopped the run: the footage cannot start, or a frame shows no dot\n"
  ;
// clang-format on
