#!/bin/sh
# kinematics_bench_solve refuses a count of solves that would leave a measure without a batch (or is
# not a whole number), with one line and status 2, and measures a small count that is enough.
# Usage: arguments_banc.sh KINEMATICS_BENCH_SOLVE
set -eu
bench=$1
bad=0
for count in 0 10 3999 abc 4e3 -5000 1000000001 4294971296 99999999999 "4000 4000"; do
  status=0
  # shellcheck disable=SC2086 # "4000 4000": two arguments
  err=$("$bench" $count 2>&1 >/dev/null) || status=$?
  if [ $status -ne 2 ] || [ "$(printf '%s\n' "$err" | wc -l)" -ne 1 ]; then
    echo "count '$count': status $status, said: $err"; bad=1
  fi
done
out=$("$bench" 4000)
if printf '%s\n' "$out" | grep -q nan || [ "$(printf '%s\n' "$out" | grep -c 'us per solve')" -ne 3 ]; then
  echo "4000 solves:"; printf '%s\n' "$out"; bad=1
fi
[ $bad -eq 0 ] && echo "kinematics_bench_solve refuses counts that measure nothing"
exit $bad
