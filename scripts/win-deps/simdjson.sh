#!/usr/bin/env bash
# simdjson for the Windows configuration: the single-file build of Debian's
# simdjson source package (the release Linux takes from libsimdjson-dev),
# compiled once with mingw-w64 into <win-deps>/simdjson/{include,lib}.
#
#   scripts/win-deps/simdjson.sh <win-deps folder> <debian source folder>
set -euo pipefail

root=$(cd "$(dirname "$0")/../.." && pwd)
deps=${1:?usage: $0 <win-deps folder> <debian source folder>}
sources=${2:?usage: $0 <win-deps folder> <debian source folder>}
version=3.0.1-1
out=$deps/simdjson
stamp=$out/.built-$version

if [ -f "$stamp" ]; then
  exit 0
fi

src=$(bash "$root/scripts/debian-source.sh" simdjson "$version" "$sources")
single=$src/singleheader

rm -rf "$out"
mkdir -p "$out/include" "$out/lib" "$out/obj"
cp "$single/simdjson.h" "$out/include/"
# Optimised as Debian builds it (no asserts). Exceptions off: only the
# error-code interface exists. The library's usage checks stay off. GCC for
# Windows cannot align the stack for the 32-byte spills of the AVX2 kernel,
# so the assembler writes every aligned vector move as an unaligned one; the
# AVX-512 kernel is left out.
x86_64-w64-mingw32-g++-posix -std=c++17 -O2 -DNDEBUG -fno-exceptions \
  -DSIMDJSON_EXCEPTIONS=0 -DSIMDJSON_DEVELOPMENT_CHECKS=0 \
  -DSIMDJSON_IMPLEMENTATION_ICELAKE=0 -Wa,-muse-unaligned-vector-move \
  -I "$single" -c "$single/simdjson.cpp" -o "$out/obj/simdjson.o"
x86_64-w64-mingw32-ar rcs "$out/lib/libsimdjson.a" "$out/obj/simdjson.o"
rm -rf "$out/obj"
touch "$stamp"
