#!/bin/sh
# The exit statuses' places agree with their table, and the check catches each one that drifts.
# Usage: exit_statuses.sh TOP
set -eu
top=$1
"$top/scripts/exit-statuses" --check
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
mkdir -p "$copy/scripts" "$copy/doc/man" "$copy/app" "$copy/tools" "$copy/examples"
cp "$top/scripts/exit-statuses" "$copy/scripts/"
cp "$top/README.md" "$copy/"
cp "$top/doc/exit-statuses" "$copy/doc/"
cp "$top/doc/man/talvex.1" "$top/doc/man/talvex-replay.1" "$top/doc/man/gough.1" "$copy/doc/man/"
cp "$top/app/StatutsSortie.h" "$copy/app/"
cp "$top/tools/gough.cpp" "$copy/tools/"
cp "$top/examples/move_legs.cpp" "$top/examples/move_plate.cpp" "$copy/examples/"
# A status added to the table: every place must show it.
printf 'talvex,talvex-replay\t130\tstopped by SIGINT\n' >>"$copy/doc/exit-statuses"
printf 'gough\t3\tthe geometry is singular\n' >>"$copy/doc/exit-statuses"
printf 'move_plate\t4\tthe plate left its path\n' >>"$copy/doc/exit-statuses"
if "$copy/scripts/exit-statuses" --check 2>"$copy/errors"; then echo "the check passed a drifted table"; exit 1; fi
for file in README.md doc/man/talvex.1 doc/man/talvex-replay.1 app/StatutsSortie.h doc/man/gough.1 tools/gough.cpp \
  examples/move_plate.cpp; do
  grep -qF "exit-statuses: $file differs" "$copy/errors" || { echo "the check did not name $file"; cat "$copy/errors"; exit 1; }
done
# A place the new rows do not concern is left alone.
if grep -qF "examples/move_legs.cpp" "$copy/errors"; then echo "the check named move_legs.cpp"; cat "$copy/errors"; exit 1; fi
"$copy/scripts/exit-statuses" >/dev/null
"$copy/scripts/exit-statuses" --check
grep -qF '| 130 | stopped by SIGINT |' "$copy/README.md"
grep -qF '"  130  stopped by SIGINT\n"' "$copy/app/StatutsSortie.h"
[ "$(grep -c '^\.B 130$' "$copy/doc/man/talvex.1")" = 1 ]
grep -qF '| 3 | the geometry is singular |' "$copy/README.md"
grep -qF '| 4 | `move_plate`: the plate left its path |' "$copy/README.md"
grep -qF '"  3    the geometry is singular\n"' "$copy/tools/gough.cpp"
grep -qF '"  4    the plate left its path\n"' "$copy/examples/move_plate.cpp"
[ "$(grep -c '^\.B 3$' "$copy/doc/man/gough.1")" = 1 ]
# The help texts are still sources that build: the block stays inside the string it belongs to.
for source in tools/gough.cpp examples/move_plate.cpp; do
  awk '/exit-statuses: begin/ { inside = 1; next } /exit-statuses: end/ { inside = 0 } inside && !/^  "/ { bad = 1 } END { exit bad }' \
    "$copy/$source" || { echo "$source: a line of its help block is not a string"; exit 1; }
done
echo "exit statuses agree with doc/exit-statuses"
