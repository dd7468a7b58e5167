#!/bin/sh
# Runs move_plate on the simulated legs and checks it.
#   check_move_plate.sh MOVE_PLATE WORK-DIR
# 1. Through two poses: at each, every row the log writes there puts the plate, as worked out from
#    the measured strokes, within 0.5 mm and 0.05 degrees of the pose asked for on the command line.
# 2. With a pose out of reach: status 2, the leg named, no log, and no card request: the virtual
#    driver's record of card events stays empty, and the drive, which reports every request on
#    standard output, writes nothing there.
# 3. --help, bad arguments (a pose where the log goes among them) and a log that cannot be created:
#    no card request either.
# 4. Stopped by a signal during a move: status 128 + the signal. A shell starts a background job with
#    SIGINT ignored, which the program keeps: SIGTERM, which takes the same path, stops it here.
set -eu
program=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
z=0.384579348 # home, every leg at mid-stroke
limits="--speed 0.03 --angular-speed 15 --acceleration 0.1 --angular-acceleration 50"

pose1="0.015,-0.01,0.3946,4,-3,6" pose2="0,0,$z,0,0,0"
# shellcheck disable=SC2086
APCI3120_SIM_RECORD="$work/plate.record" "$program" --yes $limits "$work/plate.csv" "$pose1" "$pose2" \
  >"$work/plate.out" 2>"$work/plate.err" || {
  echo "move_plate failed with status $?"; cat "$work/plate.err"; exit 1; }
awk -F, -v p1="$pose1" -v p2="$pose2" '
  BEGIN {
    split(p1, w, ","); for (k = 1; k <= 6; k++) asked[1, k] = w[k]
    split(p2, w, ","); for (k = 1; k <= 6; k++) asked[2, k] = w[k]
  }
  NR == 1 { next }
  $2 ~ /^at_pose_/ {
    n = substr($2, 9) + 0
    rows[n]++
    dx = $9 - asked[n, 1]; dy = $10 - asked[n, 2]; dz = $11 - asked[n, 3]
    d = sqrt(dx * dx + dy * dy + dz * dz)
    if (!(d < 0.0005)) { printf "at pose %d (%s s): the plate is %.3f mm away\n", n, $1, d * 1000; bad = 1 }
    for (k = 4; k <= 6; k++) {
      a = $(8 + k) - asked[n, k]
      if (a < 0) a = -a
      if (!(a < 0.05)) { printf "at pose %d (%s s): angle %d is %.4f degrees off\n", n, $1, k - 3, a; bad = 1 }
    }
  }
  END {
    for (n = 1; n <= 2; n++) if (!(rows[n] >= 3)) { printf "pose %d: %d rows of the log there\n", n, rows[n]; bad = 1 }
    if (!bad) print "the plate reached both poses: every logged pose there within 0.5 mm and 0.05 degrees"
    exit bad
  }' "$work/plate.csv"

# The record of that move holds its card writes, one a period at least: an empty record means no request.
writes=$(grep -c '^write ' "$work/plate.record" || true)
[ "$writes" -ge 50 ] || { echo "the move's record holds $writes card writes"; exit 1; }

status=0
# shellcheck disable=SC2086
APCI3120_SIM_RECORD="$work/unreachable.record" "$program" --yes $limits "$work/unreachable.csv" "$pose1" \
  "0,0,0.47,0,0,0" "$pose2" >"$work/unreachable.out" 2>"$work/unreachable.err" || status=$?
if [ $status -ne 2 ] || [ -s "$work/unreachable.out" ] || [ -e "$work/unreachable.csv" ] ||
  [ ! -e "$work/unreachable.record" ] || [ -s "$work/unreachable.record" ] ||
  ! grep -q '^move_plate: pose 2 (0.0000, 0.0000, 0.4700 m, 0.00, 0.00, 0.00 deg): out of reach: leg 0 stroke ' \
    "$work/unreachable.err"; then
  echo "a move through a pose out of reach: status $status, standard output and error:"
  cat "$work/unreachable.out" "$work/unreachable.err"
  echo "card events:"
  cat "$work/unreachable.record" 2>/dev/null || echo "(no record)"
  exit 1
fi
echo "a pose out of reach refused the whole move with no card request"

# --help and a bad argument touch no card either.
for args in "--help" "--geometry /nonexistent/lab.conf" "--speed 0.5" "--angular-speed 1e999" "$work/bad.csv 0,0,0.4,0,0" \
  "$work/bad.csv 0,0,0.4x,0,0,0" "--yes $work/absent/plate.csv" "0.01,0,$z,0,0,0"; do
  status=0
  # shellcheck disable=SC2086
  APCI3120_SIM_RECORD="$work/args.record" "$program" $args >"$work/args.out" 2>"$work/args.err" || status=$?
  expected=2
  [ "$args" = --help ] && expected=0
  if [ $status -ne $expected ] || [ ! -e "$work/args.record" ] || [ -s "$work/args.record" ]; then
    echo "move_plate $args: status $status (not $expected), or a card request"; cat "$work/args.err"; exit 1
  fi
done
echo "--help and bad arguments touched no card"

# shellcheck disable=SC2086
"$program" --yes --speed 0.001 "$work/stopped.csv" "0.01,0,$z,0,0,0" >"$work/stopped.out" 2>"$work/stopped.err" &
pid=$!
tries=0
until grep -q 'to_pose_1' "$work/stopped.csv" 2>/dev/null; do
  tries=$((tries + 1))
  [ $tries -lt 600 ] || { echo "move_plate never started its move"; kill -9 $pid; exit 1; }
  sleep 0.05
done
sleep 0.3
kill -TERM $pid
status=0
wait $pid || status=$?
if [ $status -ne 143 ] || ! grep -q 'motion stopped, the legs held' "$work/stopped.err"; then
  echo "stopped by SIGTERM: status $status"; cat "$work/stopped.err"; exit 1
fi
echo "SIGTERM stopped the move (status 143)"
