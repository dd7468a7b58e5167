#!/bin/sh
# kinematics_bench_solve refuses a count of solves that would leave a measure without a batch (or is
# not a whole number), with one line and status 2, and measures a small count that is enough.
# Usage: arguments_banc.sh KINEMATICS_BENCH_SOLVE
set -eu
bench=$1
sh "$(dirname "$0")/../support/refus_arguments.sh" "$bench" 0 10 3999 abc 4e3 -5000 1000000001 4294971296 \
  99999999999 "4000 4000"
out=$("$bench" 4000)
if printf '%s\n' "$out" | grep -q nan || [ "$(printf '%s\n' "$out" | grep -c 'us per solve')" -ne 3 ]; then
  echo "4000 solves:"; printf '%s\n' "$out"; exit 1
fi
echo "kinematics_bench_solve measures 4000 solves"
