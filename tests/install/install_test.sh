#!/usr/bin/env bash
# Installs the library as a static and as a shared library into prefixes of
# their own, builds a program outside the project against each (through the
# CMake package and through pkg-config), runs it and reads the book it wrote
# with xlrd; checks the shared library's name, version and exports.
#
#   install_test.sh SOURCE_DIR BUILD_DIR KIND WORK_DIR BUILD_TYPE CXX
#
# BUILD_DIR is the build being tested, of KIND static or shared; the other
# kind is configured and built in WORK_DIR/build-OTHER (kept, so that a
# second run only rebuilds what changed). Exit status 0 when all is well.
set -euo pipefail
src=$1 build=$2 kind=$3 work=$4 type=$5 cxx=$6
here=$(cd "$(dirname "$0")" && pwd)
jobs=$(nproc 2>/dev/null || echo 2)
mkdir -p "$work"
work=$(cd "$work" && pwd)

fail() { echo "install test: $*" >&2; exit 1; }

case $kind in
  static) other=shared; other_shared=ON ;;
  shared) other=static; other_shared=OFF ;;
  *) fail "kind must be static or shared, not $kind" ;;
esac

rm -rf "$work"/prefix-* "$work"/app-*
cmake --install "$build" --prefix "$work/prefix-$kind" >/dev/null
cmake -S "$src" -B "$work/build-$other" -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_COMPILER="$cxx" \
  -DBUILD_SHARED_LIBS=$other_shared -DQORVEX_BUILD_TESTS=OFF -DQORVEX_BUILD_BENCH=OFF \
  -DQORVEX_BUILD_EXAMPLES=OFF >/dev/null
cmake --build "$work/build-$other" -j"$jobs" >/dev/null
cmake --install "$work/build-$other" --prefix "$work/prefix-$other" >/dev/null

# The book a consumer wrote, as xlrd reads it.
check_book() {
  /usr/bin/python3 - "$1" <<'PY' || fail "$1: xlrd does not read what the consumer wrote"
import sys, xlrd
s = xlrd.open_workbook(sys.argv[1]).sheet_by_index(0)
got = [s.cell_value(0, c) for c in range(4)]
assert got == ["outside", 42.0, 46382.0, 84.0], got
PY
}

for k in static shared; do
  prefix=$work/prefix-$k
  pc=$(find "$prefix" -name qorvex.pc | head -n1)
  [ -n "$pc" ] || fail "$k: no qorvex.pc installed"
  libdir=$(dirname "$(dirname "$pc")")
  grep -q "#define QORVEX_SHARED_LIBRARY $([ $k = shared ] && echo 1 || echo 0)" \
    "$prefix/include/qorvex/export.h" || fail "$k: export.h does not say $k"
  [ ! -e "$libdir/cmake/qorvex/qorvexTargets.cmake" ] ||
    ! grep -q "qorvex_internal\|qorvex_objects\|qorvex_deps" "$libdir"/cmake/qorvex/qorvexTargets*.cmake ||
    fail "$k: the CMake package names internal targets"

  # Through the CMake package.
  cmake -S "$here/consumer" -B "$work/app-$k-cmake" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_BUILD_TYPE="$type" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
  cmake --build "$work/app-$k-cmake" >/dev/null
  "$work/app-$k-cmake/consumer" "$work/app-$k-cmake.xls"
  check_book "$work/app-$k-cmake.xls"

  # Through pkg-config (--static names the dependencies of a static library).
  export PKG_CONFIG_PATH=$libdir/pkgconfig
  pc_libs=(--libs)
  if [ $k = static ]; then pc_libs=(--static --libs); fi
  # shellcheck disable=SC2046
  "$cxx" -std=c++20 -o "$work/app-$k-pc" "$here/consumer/consumer.cpp" \
    $(pkg-config --cflags qorvex) $(pkg-config "${pc_libs[@]}" qorvex)
  LD_LIBRARY_PATH=$libdir "$work/app-$k-pc" "$work/app-$k-pc.xls"
  check_book "$work/app-$k-pc.xls"
  unset PKG_CONFIG_PATH

  if [ $k = static ]; then
    for app in "$work/app-$k-cmake/consumer" "$work/app-$k-pc"; do
      ! readelf -d "$app" | grep -q "libqorvex" || fail "$app: linked to a shared qorvex"
    done
    echo "static: $(stat -c %s "$libdir/libqorvex.a") bytes libqorvex.a"
    continue
  fi

  # The shared library: its name (SONAME libqorvex.so.MAJOR, file
  # libqorvex.so.MAJOR.MINOR.PATCH), links and exports.
  version() { sed -n "s/^#define QORVEX_VERSION_$1 //p" "$prefix/include/qorvex/version.h"; }
  soname=libqorvex.so.$(version MAJOR)
  so=$libdir/libqorvex.so
  [ "$(readlink "$so")" = "$soname" ] || fail "libqorvex.so does not point to $soname"
  real=$(readlink -f "$so")
  [ "$(basename "$real")" = "$soname.$(version MINOR).$(version PATCH)" ] || fail "$real: not $soname.MINOR.PATCH"
  readelf -d "$real" | grep -q "SONAME.*\[$soname\]" || fail "$real: SONAME is not $soname"
  for app in "$work/app-$k-cmake/consumer" "$work/app-$k-pc"; do
    readelf -d "$app" | grep -q "NEEDED.*\[$soname\]" || fail "$app: does not load $soname"
  done
  exports=$(nm -DC --defined-only "$real" | cut -d' ' -f3-)
  public='^((typeinfo|typeinfo name|vtable) for )?QorvexR::'
  stray=$(grep -Ev "$public" <<<"$exports" || true)
  [ -z "$stray" ] || fail "exported outside the public interface: $(head -n5 <<<"$stray")"
  internal=$(grep -E 'XP_|::State\b|QorvexR::(CFCB|CExcelCtrl|tagBOOKINFO|platform|emf)' <<<"$exports" || true)
  [ -z "$internal" ] || fail "internal symbols exported: $(head -n5 <<<"$internal")"
  # An internal function stays out of reach of a program linking the library.
  cat >"$work/app-internal.cpp" <<'CPP'
#include <cstdint>
#include <string>
namespace QorvexR { std::int32_t XP_GetFmt(std::uint32_t, std::int32_t, std::u16string&); }
int main() { std::u16string s; return QorvexR::XP_GetFmt(0, 0, s); }
CPP
  if "$cxx" -std=c++20 -o "$work/app-internal" "$work/app-internal.cpp" -L"$libdir" -lqorvex 2>/dev/null; then
    fail "a program links an internal function of the shared library"
  fi
  echo "shared: $(wc -l <<<"$exports") exported symbols, $(stat -c %s "$real") bytes $(basename "$real") (SONAME $soname)"
done
echo "install test: static and shared installs build and run an outside program"
