#!/bin/sh
# The build chooses the fast dot search only where its argument holds, whatever the flags, and
# says why: each case configures the choice alone (tests/dotsearch/choix) with a real compiler.
#   TestChoixRecherche.sh SOURCE_DIR
set -u
source=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
# A compiler that adds options after all of the build's own (as a compiler wrapper could).
cat >"$dir/g++-apres" <<'SCRIPT'
#!/bin/sh
exec g++ "$@" $OPTIONS_APRES
SCRIPT
chmod +x "$dir/g++-apres"
# On 32-bit x86 the machine's own float arithmetic is x87's: the cases that expect the fast search
# ask for SSE2's.
base=""
case "$(uname -m)" in i?86) base="-msse2 -mfpmath=sse " ;; esac
failed=0
n=0
# case EXPECTED(0 fast, 1 ViSP's) WORDS-OF-THE-REASON COMPILER VISP-VERSION CXXFLAGS [OPTIONS_APRES]
case_() {
  expected=$1 words=$2 compiler=$3 version=$4 flags=$5 after=${6:-}
  n=$((n + 1))
  if ! command -v "$compiler" >/dev/null 2>&1 && [ ! -x "$compiler" ]; then
    echo "case $n: $compiler not installed, not checked"
    return
  fi
  line=$(OPTIONS_APRES=$after cmake -S "$source/tests/dotsearch/choix" -B "$dir/build$n" -DTALVEX_SOURCE="$source" \
    -DCMAKE_CXX_COMPILER="$compiler" -DVISP_VERSION="$version" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS="$flags" 2>&1 | sed -n 's/^-- choice: //p')
  case "$line" in
    "$expected "*"$words"*) echo "case $n ($compiler, ViSP $version, '$flags' '$after'): $line" ;;
    *)
      echo "case $n ($compiler, ViSP $version, '$flags' '$after'): expected $expected ... $words, got '$line'"
      failed=1
      ;;
  esac
}
case_ 0 "compiled with -ffp-contract=off" g++ 3.5 "$base"
case_ 0 "compiled with -ffp-contract=off" g++ 3.5 "$base-march=native -mfma -O3"
# The search's options come after the user's: fast-math in the flags is undone for the search.
case_ 0 "compiled with -ffp-contract=off" g++ 3.5 "$base-ffast-math"
case_ 0 "compiled with -ffp-contract=off" g++ 3.5 "$base-Ofast -fno-signed-zeros -fassociative-math"
case_ 0 "compiled with -ffp-contract=off" g++ 3.5 "-m32 -msse2 -mfpmath=sse"
case_ 1 "fast-math" "$dir/g++-apres" 3.5 "$base" "-ffast-math"
case_ 1 "fast-math" "$dir/g++-apres" 3.5 "$base" "-ffinite-math-only"
case_ 1 "excess precision" g++ 3.5 "-m32 -mfpmath=387"
case_ 1 "not x86" "$dir/g++-apres" 3.5 "$base" "-U__x86_64__ -U__i386__"
case_ 1 "ViSP 3.6" g++ 3.6 "$base"
case_ 1 "ViSP 3.4" g++ 3.4 "$base"
case_ 1 "ViSP 4.5" g++ 4.5 "$base"
case_ 1 "Clang, and the fast search needs GCC" clang++ 3.5 "$base"
exit $failed
