#!/bin/sh
# A library of the tree copied alone (nothing beside its folder), configured, built and installed,
# twice (the second time with --prefix): each .pc file must name its own prefix in plain paths. Then
# CONSUMER.cpp, whose source raises a warning, is built against the installed package through CMake
# and through pkg-config, and both programs must succeed: our warnings-as-errors must not reach it.
# Usage: construire_seul.sh PACKAGE SOURCE-DIR WORK-DIR CXX-COMPILER CONSUMER.cpp
#   PACKAGE names the CMake package, its target PACKAGE::PACKAGE and its pkg-config module.
set -eu
package=$1 source_dir=$2 work=$3 cxx=$4 consumer=$5
rm -rf "$work"
mkdir -p "$work/alone" "$work/consumer"
cp -R "$source_dir" "$work/alone/$(basename "$source_dir")"

cmake -S "$work/alone/$(basename "$source_dir")" -B "$work/build" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_INSTALL_PREFIX="$work/prefix"
cmake --build "$work/build" -j 2
cmake --install "$work/build"
cmake --install "$work/build" --prefix "$work/prefix2" >/dev/null
for prefix in "$work/prefix" "$work/prefix2"; do
  pc=$(find "$prefix" -name "$package.pc")
  [ -n "$pc" ] || { echo "build_alone: no $package.pc under $prefix" >&2; exit 1; }
  for variable in prefix includedir libdir; do
    value=$(PKG_CONFIG_PATH=$(dirname "$pc") pkg-config --variable=$variable "$package")
    case $value in
      "$prefix" | "$prefix"/include | "$prefix"/lib*) ;;
      *) echo "build_alone: $pc: $variable is $value, not under $prefix" >&2; exit 1 ;;
    esac
    case $value in *..*) echo "build_alone: $pc: $variable is $value" >&2; exit 1 ;; esac
  done
done

if grep -rn -e '-Werror' "$work/prefix"; then
  echo "build_alone: the installed package asks its consumers for -Werror" >&2
  exit 1
fi

cp "$consumer" "$work/consumer/consumer.cpp"
cat >"$work/consumer/CMakeLists.txt" <<PROJECT
cmake_minimum_required(VERSION 3.18)
project(consumer LANGUAGES CXX)
find_package($package REQUIRED)
add_executable(consumer_cmake consumer.cpp)
target_link_libraries(consumer_cmake PRIVATE $package::$package)
find_package(PkgConfig REQUIRED)
pkg_check_modules(PACKAGE_PC REQUIRED IMPORTED_TARGET $package)
add_executable(consumer_pkgconfig consumer.cpp)
set_target_properties(consumer_pkgconfig PROPERTIES CXX_STANDARD 17)
target_link_libraries(consumer_pkgconfig PRIVATE PkgConfig::PACKAGE_PC)
PROJECT
PKG_CONFIG_PATH="$work/prefix/lib/pkgconfig:$work/prefix/lib64/pkgconfig" \
  cmake -S "$work/consumer" -B "$work/consumer/build" -DCMAKE_CXX_COMPILER="$cxx" -DCMAKE_PREFIX_PATH="$work/prefix"
cmake --build "$work/consumer/build" -j 2
"$work/consumer/build/consumer_cmake"
"$work/consumer/build/consumer_pkgconfig"
echo "build_alone: built alone, installed, consumed without -Werror"
