#!/bin/sh
# bench_dotsearch refuses every --tailles it cannot read as WxH,... with status 2, and runs
# nothing the text holds.
#   TestTaillesBanc.sh BENCH_DOTSEARCH
set -u
bench=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
for tailles in "64x48;touch $dir/X" "64x48 && touch $dir/X" "\$(touch $dir/X)" "\`touch $dir/X\`" "64x48|touch $dir/X" \
    "64x48
touch $dir/X" 0x5 64x x48 08x9 9000x10 64x48, ,64x48 , '' -1x5 64X48 +64x48 '64x48 ' 64x48x2 99999999999x1; do
  (cd "$dir" && "$bench" --tailles "$tailles" >/dev/null 2>&1)
  status=$?
  if [ $status -ne 2 ]; then
    echo "--tailles '$tailles': status $status, expected 2"
    exit 1
  fi
done
if [ -e "$dir/X" ]; then
  echo "a size ran a command"
  exit 1
fi
