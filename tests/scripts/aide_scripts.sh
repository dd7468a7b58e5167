#!/bin/sh
# Every script's --help prints its usage (the comment at its top, no line of code), ends with status
# 0 and runs nothing: apt, sudo and dpkg-query are replaced by stand-ins that leave a mark if called.
# Usage: aide_scripts.sh TOP
set -eu
top=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
for tool in apt-get apt sudo dpkg-query cmake debootstrap; do
  printf '#!/bin/sh\necho "%s $*" >>"%s/called"\nexit 1\n' "$tool" "$work" >"$work/bin/$tool"
  chmod +x "$work/bin/$tool"
done
bad=0
for script in bench chroot demo demo-lab exit-statuses format install-deps package plot-legs plot-plate plot-servo test; do
  if ! PATH="$work/bin:$PATH" "$top/scripts/$script" --help >"$work/out" 2>"$work/err"; then
    echo "$script --help: non-zero status"; bad=1
  fi
  [ -s "$work/out" ] || { echo "$script --help: printed nothing"; bad=1; }
  [ ! -s "$work/err" ] || { echo "$script --help: wrote on standard error: $(head -n 1 "$work/err")"; bad=1; }
  if grep -Eq '^(set |cd |#!|[a-z_]+=|\. )' "$work/out"; then
    echo "$script --help: printed a line of code: $(grep -E '^(set |cd |#!|[a-z_]+=|\. )' "$work/out" | head -n 1)"; bad=1
  fi
  if [ -e "$work/called" ]; then echo "$script --help ran: $(cat "$work/called")"; rm -f "$work/called"; bad=1; fi
done
[ $bad -eq 0 ] && echo "every script's --help prints its usage and runs nothing"
exit $bad
