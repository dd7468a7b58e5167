#!/bin/sh
# scripts/plot-plate on a log as move_plate writes it draws a PNG; a log with no pose is refused.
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
echo "plot_plate: drew a log, refused an empty one"
