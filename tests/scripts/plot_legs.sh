#!/bin/sh
# scripts/plot-legs on a log as move_legs writes it (a PNG), and on logs that are not (one line
# naming the file and line, status 1, no PNG).
# Usage: plot_legs.sh TOP
set -eu
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
header="time_s,phase,target_0_m,target_1_m,target_2_m,target_3_m,target_4_m,target_5_m,measured_0_m,measured_1_m,measured_2_m,measured_3_m,measured_4_m,measured_5_m"
{
  echo "$header"
  awk 'BEGIN { for (i = 0; i < 50; i++) { t = i * 0.01; p = (i < 25) ? "absolute" : "velocity"
      printf "%.4f,%s", t, p; for (k = 0; k < 6; k++) printf ",%.6f", 0.09; for (k = 0; k < 6; k++) printf ",%.6f", 0.07 + t / 10; print "" } }'
} >"$work/good.csv"
"$top/scripts/plot-legs" "$work/good.csv" "$work/good.png" >"$work/out"
[ "$(cat "$work/out")" = "plot-legs: wrote $work/good.png" ]
[ "$(head -c 4 "$work/good.png" | od -An -c | tr -d ' ')" = "211PNG" ] || { echo "good.png is not a PNG"; exit 1; }

bad=0
check() { # NAME CONTENT EXPECTED-LINE
  printf '%b' "$2" >"$work/$1.csv"
  if "$top/scripts/plot-legs" "$work/$1.csv" "$work/$1.png" >"$work/$1.out" 2>"$work/$1.err"; then
    echo "$1: accepted"; bad=1
  fi
  [ "$(cat "$work/$1.err")" = "plot-legs: $work/$1.csv$3" ] || { echo "$1: said: $(cat "$work/$1.err")"; bad=1; }
  [ ! -e "$work/$1.png" ] || { echo "$1: left a PNG"; bad=1; }
}
row="0.01,absolute,1,1,1,1,1,1,2,2,2,2,2,2"
check empty "" ": empty"
check header_only "$header\n" ": no rows after the header"
check other_header "a,b\n1,2\n" ":1: not a move_legs log: the first line must be $header"
check short_row "$header\n$row\n0.02,velocity,1\n" ":3: 3 fields, 14 wanted"
check not_number "$header\n0.01,absolute,1,1,x,1,1,1,2,2,2,2,2,2\n" ":2: field 5 is not a number: x"
check phase "$header\n0.01,1,1,1,1,1,1,1,2,2,2,2,2,2\n" ":2: field 2 is not a phase: 1"
[ $bad -eq 0 ] && echo "plot-legs draws a move_legs log and refuses the others in one line"
exit $bad
