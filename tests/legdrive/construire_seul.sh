#!/bin/sh
# legdrive copied alone (nothing beside its folder), configured, built and installed; then a program
# whose source raises a warning is built against the installed package, through CMake and through
# pkg-config: our warnings-as-errors must not reach it.
# Usage: construire_seul.sh LEGDRIVE-SOURCE-DIR WORK-DIR CXX-COMPILER
set -eu
source_dir=$1 work=$2 cxx=$3
rm -rf "$work"
mkdir -p "$work/alone" "$work/consumer"
cp -R "$source_dir" "$work/alone/legdrive"

cmake -S "$work/alone/legdrive" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_INSTALL_PREFIX="$work/prefix"
cmake --build "$work/build" -j 2
cmake --install "$work/build"
# Installed elsewhere too: each .pc file names its own prefix, in plain paths (no "..").
cmake --install "$work/build" --prefix "$work/prefix2" >/dev/null
for prefix in "$work/prefix" "$work/prefix2"; do
  pcdir=$(dirname "$(find "$prefix" -name legdrive.pc)")
  for variable in prefix includedir libdir; do
    value=$(PKG_CONFIG_PATH=$pcdir pkg-config --variable=$variable legdrive)
    case $value in
      "$prefix" | "$prefix"/include | "$prefix"/lib*) ;;
      *) echo "build_alone: $pcdir/legdrive.pc: $variable is $value, not under $prefix" >&2; exit 1 ;;
    esac
    case $value in *..*) echo "build_alone: $pcdir/legdrive.pc: $variable is $value" >&2; exit 1 ;; esac
  done
done

if grep -rn -e '-Werror' "$work/prefix"; then
  echo "build_alone: the installed package asks its consumers for -Werror" >&2
  exit 1
fi

cat >"$work/consumer/consumer.cpp" <<'SOURCE'
#include <legdrive/CGoughArt.h>
#warning "a consumer's own warning"
int main() {
  CGoughArt art;
  return art.EstEnButee(0.4, 0) == 2 ? 0 : 1;
}
SOURCE
cat >"$work/consumer/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.18)
project(consumer LANGUAGES CXX)
find_package(legdrive REQUIRED)
add_executable(consumer_cmake consumer.cpp)
target_link_libraries(consumer_cmake PRIVATE legdrive::legdrive)
find_package(PkgConfig REQUIRED)
pkg_check_modules(LEGDRIVE_PC REQUIRED IMPORTED_TARGET legdrive)
add_executable(consumer_pkgconfig consumer.cpp)
target_link_libraries(consumer_pkgconfig PRIVATE PkgConfig::LEGDRIVE_PC)
PROJECT
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig:$work/prefix/lib64/pkgconfig" \
  cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/consumer/build" -j 2
"$work/consumer/build/consumer_cmake"
"$work/consumer/build/consumer_pkgconfig"
echo "build_alone: built alone, installed, consumed without -Werror"
