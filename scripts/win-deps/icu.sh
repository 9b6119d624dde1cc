#!/usr/bin/env bash
# ICU for the Windows configuration: the common library as a static
# library, cross-built with mingw-w64 from Debian's icu source (the version
# of the installed libicu-dev), and a data package holding only the
# sentence-break rules, compiled in as the symbol icudt72_dat.
#
#   scripts/win-deps/icu.sh <win-deps folder> <debian source folder>
#
# Builds into <win-deps folder>/icu/ (include/, lib/libicuuc.a,
# lib/libicudata.a) and returns at once when that build is already there.
set -euo pipefail

deps=${1:?usage: $0 <win-deps folder> <debian source folder>}
srcs=${2:?usage: $0 <win-deps folder> <debian source folder>}
root=$(cd "$(dirname "$0")/../.." && pwd)
out=$deps/icu
version=$(dpkg-query -W -f='${Version}' libicu-dev)
stamp=$out/.built-$version

if [ -f "$stamp" ]; then
  exit 0
fi
start=$SECONDS

src=$(bash "$root/scripts/debian-source.sh" icu "$version" "$srcs")/source
major=$(sed -n 's/^#define U_ICU_VERSION_MAJOR_NUM \([0-9]*\).*/\1/p' \
  "$src/common/unicode/uvernum.h")
cxx=x86_64-w64-mingw32-g++-posix
cc=x86_64-w64-mingw32-gcc-posix
ar=x86_64-w64-mingw32-ar

rm -rf "$out"
mkdir -p "$out/include" "$out/lib" "$out/obj/common" "$out/obj/data"

# The common library: every source of source/common, without autotools.
jobs=${KESTREL_WIN_DEPS_JOBS:-$(nproc)}
find "$src/common" -maxdepth 1 -name '*.cpp' -print0 |
  xargs -0 -P "$jobs" -I{} sh -c '
    f=$1; shift
    "$@" -c "$f" -o "'"$out"'/obj/common/$(basename "$f" .cpp).o"
  ' _ {} "$cxx" -std=c++17 -O2 -DU_COMMON_IMPLEMENTATION \
  -DU_STATIC_IMPLEMENTATION -DU_ATTRIBUTE_DEPRECATED= -I"$src/common" -w
"$ar" rcs "$out/lib/libicuuc.a" "$out"/obj/common/*.o
cp -r "$src/common/unicode" "$out/include/"

# The data: only the sentence-break rules of the root and English locales,
# cut from the full package as one package of their own.
pkg=icudt${major}l
items=(brkitr/root.res brkitr/en.res brkitr/res_index.res brkitr/sent.brk)
mkdir -p "$out/obj/data/items"
printf '%s\n' "${items[@]}" >"$out/obj/data/items.txt"
icupkg --ignore-deps -d "$out/obj/data/items" -x "$out/obj/data/items.txt" \
  "$src/data/in/$pkg.dat"
icupkg --ignore-deps -tl -s "$out/obj/data/items" -a "$out/obj/data/items.txt" new \
  "$out/obj/data/$pkg.dat"
# genccode names the array after the file: icudt72_dat is the symbol the
# static library looks for.
cp "$out/obj/data/$pkg.dat" "$out/obj/data/icudt${major}.dat"
genccode -q -d "$out/obj/data" "$out/obj/data/icudt${major}.dat"
"$cc" -O2 -DU_STATIC_IMPLEMENTATION -I"$src/common" -c \
  "$out/obj/data/icudt${major}_dat.c" -o "$out/obj/data/icudata.o"
"$ar" rcs "$out/lib/libicudata.a" "$out/obj/data/icudata.o"

ls -l "$out/obj/data/$pkg.dat" | awk '{print "icu data package: " $5 " bytes"}'
rm -rf "$out/obj"
touch "$stamp"
echo "icu $version for Windows built in $((SECONDS - start)) s"
