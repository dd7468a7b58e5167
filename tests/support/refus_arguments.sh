#!/bin/sh
# A program refuses each command line given: status 2, one line on standard error, nothing on
# standard output.
# Usage: refus_arguments.sh PROGRAM "ARGS" ...   (each ARGS split at blanks; "" for no argument)
set -eu
program=$1
shift
bad=0
for args in "$@"; do
  status=0
  # shellcheck disable=SC2086 # ARGS is split on purpose
  out=$("$program" $args 2>"${TMPDIR:-/tmp}/refus.$$") || status=$?
  err=$(cat "${TMPDIR:-/tmp}/refus.$$")
  rm -f "${TMPDIR:-/tmp}/refus.$$"
  if [ $status -ne 2 ] || [ -n "$out" ] || [ -z "$err" ] || [ "$(printf '%s\n' "$err" | wc -l)" -ne 1 ]; then
    echo "$(basename "$program") $args: status $status, standard output: $out, standard error: $err"; bad=1
  fi
done
[ $bad -eq 0 ] && echo "$(basename "$program") refuses each of $# command lines in one line"
exit $bad
