#!/bin/sh
# Runs move_legs and checks its CSV log: at the end of the move to the position every leg is there
# within the drive's tolerance, and during the velocity move legs 0, 2 and 4 went out and 1, 3 and 5
# in. Usage: check_move_legs.sh MOVE_LEGS LOG.csv POSITION VELOCITY SECONDS
set -eu
program=$1 log=$2 position=$3 velocity=$4 seconds=$5
"$program" --yes "$log" "$position" "$velocity" "$seconds" >"$log.out"
awk -F, -v position="$position" '
  NR == 1 { next }
  $2 == "absolute" { for (k = 0; k < 6; k++) arrived[k] = $(9 + k) }
  $2 == "velocity" && !started { started = 1; for (k = 0; k < 6; k++) from[k] = $(9 + k) }
  $2 == "stopped" { for (k = 0; k < 6; k++) to[k] = $(9 + k) }
  END {
    bad = 0
    for (k = 0; k < 6; k++) {
      d = arrived[k] - position
      if (d < 0) d = -d
      if (!(d < 0.0005)) { printf "leg %d ended the move at %s, not %s\n", k, arrived[k], position; bad = 1 }
      moved = (k % 2 == 0) ? to[k] - from[k] : from[k] - to[k]
      if (!(moved > 0.005)) { printf "leg %d moved %s m the wrong way or too little\n", k, moved; bad = 1 }
    }
    if (!started) { print "no velocity phase in the log"; bad = 1 }
    if (!bad) print "legs reached " position " m and moved at the velocity"
    exit bad
  }' "$log"
