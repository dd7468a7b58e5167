#!/bin/sh
# The kinematics copied alone (nothing beside its folder), configured, built and installed; then a
# program whose source raises a warning is built against the installed package, through CMake and
# through pkg-config, and solves home: our warnings-as-errors must not reach it.
# Usage: construire_seul.sh KINEMATICS-SOURCE-DIR WORK-DIR CXX-COMPILER
set -eu
source_dir=$1 work=$2 cxx=$3
rm -rf "$work"
mkdir -p "$work/alone" "$work/consumer"
cp -R "$source_dir" "$work/alone/kinematics"

cmake -S "$work/alone/kinematics" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_INSTALL_PREFIX="$work/prefix"
cmake --build "$work/build" -j 2
cmake --install "$work/build"

if grep -rn -e '-Werror' "$work/prefix"; then
  echo "build_alone: the installed package asks its consumers for -Werror" >&2
  exit 1
fi

cat >"$work/consumer/consumer.cpp" <<'SOURCE'
#include <goughkin/CCinematiqueGough.h>
#warning "a consumer's own warning"
int main() {
  const CCinematiqueGough c;
  const CResultatDirecte r = c.CalculerDirecte({0.07, 0.07, 0.07, 0.07, 0.07, 0.07});
  return r.pose && r.pose->z > 0.3845 && r.pose->z < 0.3847 ? 0 : 1;
}
SOURCE
cat >"$work/consumer/CMakeLists.txt" <<'PROJECT'
cmake_minimum_required(VERSION 3.18)
project(consumer LANGUAGES CXX)
find_package(goughkin REQUIRED)
add_executable(consumer_cmake consumer.cpp)
target_link_libraries(consumer_cmake PRIVATE goughkin::goughkin)
find_package(PkgConfig REQUIRED)
pkg_check_modules(GOUGHKIN_PC REQUIRED IMPORTED_TARGET goughkin)
add_executable(consumer_pkgconfig consumer.cpp)
set_target_properties(consumer_pkgconfig PROPERTIES CXX_STANDARD 17)
target_link_libraries(consumer_pkgconfig PRIVATE PkgConfig::GOUGHKIN_PC)
PROJECT
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig:$work/prefix/lib64/pkgconfig" \
  cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/consumer/build" -j 2
"$work/consumer/build/consumer_cmake"
"$work/consumer/build/consumer_pkgconfig"
echo "build_alone: built alone, installed, consumed without -Werror"
