#!/bin/sh
# The exit statuses' places agree with their table, and the check catches each one that drifts.
# Usage: exit_statuses.sh TOP
set -eu
top=$1
"$top/scripts/exit-statuses" --check
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/scripts" "$copy/doc/man" "$copy/app"
cp "$top/scripts/exit-statuses" "$copy/scripts/"
cp "$top/README.md" "$copy/"
cp "$top/doc/exit-statuses" "$copy/doc/"
cp "$top/doc/man/talvex.1" "$top/doc/man/talvex-replay.1" "$copy/doc/man/"
cp "$top/app/StatutsSortie.h" "$copy/app/"
# A status added to the table: every place must show it.
printf 'talvex,talvex-replay\t130\tstopped by SIGINT\n' >>"$copy/doc/exit-statuses"
if "$copy/scripts/exit-statuses" --check 2>"$copy/errors"; then echo "the check passed a drifted table"; exit 1; fi
for file in README.md doc/man/talvex.1 doc/man/talvex-replay.1 app/StatutsSortie.h; do
  grep -qF "exit-statuses: $file differs" "$copy/errors" || { echo "the check did not name $file"; cat "$copy/errors"; exit 1; }
done
"$copy/scripts/exit-statuses" >/dev/null
"$copy/scripts/exit-statuses" --check
grep -qF '| 130 | stopped by SIGINT |' "$copy/README.md"
grep -qF '"  130  stopped by SIGINT\n"' "$copy/app/StatutsSortie.h"
[ "$(grep -c '^\.B 130$' "$copy/doc/man/talvex.1")" = 1 ]
echo "exit statuses agree with doc/exit-statuses"
