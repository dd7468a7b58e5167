#!/usr/bin/env bash
# scripts/chroot takes its mirrors from the apt sources where apt reads them (APT_CONFIG points apt
# at a folder of our own here): one-line and deb822 files, comments, options, disabled entries.
# Usage: chroot_mirrors.sh PATH-OF-scripts/chroot
set -uo pipefail
chroot_script=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

# check NAME EXPECTED-OUTPUT (or "fails"); the sources are in $work/NAME/etc.
check() {
  local name=$1 expected=$2 etc=$work/$1/etc
  mkdir -p "$etc/sources.list.d" "$etc/apt.conf.d"
  printf 'Dir::Etc "%s";\n' "$etc" >"$work/$name/apt.conf"
  local output status=0
  output=$(APT_CONFIG=$work/$name/apt.conf "$chroot_script" mirrors 2>&1) || status=$?
  if [ "$expected" = fails ]; then
    [ $status -ne 0 ] || { echo "FAIL $name: expected a failure, got: $output"; failures=$((failures + 1)); }
  elif [ $status -ne 0 ] || [ "$output" != "$expected" ]; then
    printf 'FAIL %s (status %d)\n--- expected\n%s\n--- got\n%s\n' "$name" "$status" "$expected" "$output"
    failures=$((failures + 1))
  fi
}

# deb822: a comment line inside a stanza does not end it; "Enabled: no" and deb-src are not used.
mkdir -p "$work/deb822/etc/sources.list.d"
cat >"$work/deb822/etc/sources.list.d/debian.sources" <<'SOURCES'
Types: deb
Enabled: no
URIs: http://disabled.example/debian
Suites: bookworm

Types: deb-src deb
# http://snapshot.example/archive/debian/20250520T000000Z
URIs: http://main.example/debian/
Suites: bookworm bookworm-updates
Components: main

Types: deb
URIs: http://security.example/debian-security
Suites: bookworm-security
Components: main
SOURCES
check deb822 $'main http://main.example/debian\nsecurity http://security.example/debian-security'

# One line per source: options, trailing comments, deb-src and commented lines; only *.list files.
mkdir -p "$work/one-line/etc/sources.list.d"
cat >"$work/one-line/etc/sources.list" <<'SOURCES'
# deb http://commented.example/debian bookworm main
deb-src http://src.example/debian bookworm main
deb [arch=amd64 signed-by=/usr/share/keyrings/x.gpg] http://one.example/debian bookworm main # here
SOURCES
echo 'deb http://disabled.example/debian bookworm main' >"$work/one-line/etc/sources.list.d/x.list.disabled"
echo 'deb http://one.example/debian-security bookworm-security main' >"$work/one-line/etc/sources.list.d/s.list"
check one-line $'main http://one.example/debian\nsecurity http://one.example/debian-security'

# A Debian mirror named for another suite still serves this one; no security archive is fine.
mkdir -p "$work/other-suite/etc"
echo 'deb http://mirror.example/debian trixie main' >"$work/other-suite/etc/sources.list"
check other-suite $'main http://mirror.example/debian\nsecurity none'

# No Debian archive at all: it says so instead of guessing one.
mkdir -p "$work/none/etc"
echo 'deb https://packages.example/apt stable main' >"$work/none/etc/sources.list"
check none fails

[ $failures -eq 0 ] && echo "all cases pass"
exit $((failures > 0))
