#!/bin/sh
# scripts/plot-plate on a log as move_plate writes it draws a PNG; a log with no pose, and a log that
# is not move_plate's, are refused in one line (status 1, no PNG), and nothing of a log's text runs.
#   plot_plate.sh PLOT-PLATE WORK-DIR
set -eu
plot=$1 work=$2
rm -rf "$work"
mkdir -p "$work"
header="time_s,phase,cmd_x_m,cmd_y_m,cmd_z_m,cmd_roll_deg,cmd_pitch_deg,cmd_yaw_deg,x_m,y_m,z_m,roll_deg,pitch_deg,yaw_deg"
header="$header,stroke_0_m,stroke_1_m,stroke_2_m,stroke_3_m,stroke_4_m,stroke_5_m"
{
  echo "$header"
  echo "0.0000,to_pose_1,0,0,0.3846,0,0,0,0,0,0.3846,0,0,0,0.07,0.07,0.07,0.07,0.07,0.07"
  echo "0.0200,to_pose_1,0.001,0,0.3850,1,0,0,0.0009,0,0.3849,0.9,0,0,0.071,0.07,0.069,0.07,0.07,0.07"
  echo "0.0400,at_pose_1,0.002,0,0.3856,2,0,0,nan,nan,nan,nan,nan,nan,0.072,0.07,0.068,0.07,0.07,0.07"
} >"$work/plate.csv"
"$plot" "$work/plate.csv" >"$work/out" 2>&1 || { cat "$work/out"; exit 1; }
grep -qx "plot-plate: wrote $work/plate.png" "$work/out" || { cat "$work/out"; exit 1; }
[ "$(head -c 4 "$work/plate.png" | od -An -c | tr -d ' ')" = '211PNG' ] || { echo "no PNG written"; exit 1; }

echo "$header" >"$work/empty.csv"
status=0
"$plot" "$work/empty.csv" "$work/empty.png" >"$work/out" 2>&1 || status=$?
[ $status -eq 1 ] && grep -qx "plot-plate: $work/empty.csv holds no logged pose" "$work/out" ||
  { echo "an empty log: status $status"; cat "$work/out"; exit 1; }
# The first row's pose not worked out: drawn from the first one that is.
{
  echo "$header"
  echo "0.0000,start,0,0,0.3846,0,0,0,nan,nan,nan,nan,nan,nan,0.07,0.07,0.07,0.07,0.07,0.07"
  echo "0.0200,to_pose_1,0.001,0,0.3850,1,0,0,0.0009,0,0.3849,0.9,0,0,0.071,0.07,0.069,0.07,0.07,0.07"
} >"$work/late.csv"
"$plot" "$work/late.csv" >"$work/out" 2>&1 || { echo "a log whose first pose is nan:"; cat "$work/out"; exit 1; }

bad=0
check() { # NAME CONTENT EXPECTED-LINE
  printf '%s' "$2" >"$work/$1.csv"
  if "$plot" "$work/$1.csv" "$work/$1.png" >"$work/$1.out" 2>"$work/$1.err"; then echo "$1: accepted"; bad=1; fi
  [ "$(cat "$work/$1.err")" = "plot-plate: $work/$1.csv$3" ] || { echo "$1: said: $(cat "$work/$1.err")"; bad=1; }
  [ ! -e "$work/$1.png" ] || { echo "$1: left a PNG"; bad=1; }
}
row="0.02,to_pose_1,0,0,0.3846,0,0,0,0,0,0.3846,0,0,0,0.07,0.07,0.07,0.07,0.07,0.07"
check nothing "" ": empty"
check legs_log "time_s,phase
$row
" ":1: not a move_plate log: the first line must be $header"
check short_row "$header
0.02,to_pose_1,0
" ":2: 3 fields, 20 wanted"
check command_nan "$header
0.02,to_pose_1,nan,0,0.3846,0,0,0,0,0,0.3846,0,0,0,0.07,0.07,0.07,0.07,0.07,0.07
" ":2: field 3 is not a number: nan"
# gnuplot runs a shell command written in its input: a phase (or a number) that closes the quotes
# must not reach it.
check phase_runs "$header
0.02,x'; system \"touch $work/ran\"; #,0,0,0.3846,0,0,0,0,0,0.3846,0,0,0,0.07,0.07,0.07,0.07,0.07,0.07
" ":2: field 2 is not a phase: x'; system \"touch $work/ran\"; #"
check number_runs "$header
0.02,to_pose_1,0,0,0.3846,0,0,0,0); system(\"touch $work/ran\"); (0,0,0.3846,0,0,0,0.07,0.07,0.07,0.07,0.07,0.07
" ":2: field 9 is not a number: 0); system(\"touch $work/ran\"); (0"
[ ! -e "$work/ran" ] || { echo "a log's text ran a command"; bad=1; }
status=0
cp "$work/plate.csv" "$work/it's.csv"
"$plot" "$work/it's.csv" >"$work/out" 2>&1 || status=$?
[ $status -eq 1 ] && [ ! -e "$work/it's.png" ] || { echo "a name with a quote: status $status"; cat "$work/out"; bad=1; }
[ $bad -eq 0 ] || exit 1
echo "plot_plate: drew a log, refused an empty one and the logs that are not move_plate's"
