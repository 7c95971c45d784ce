#!/usr/bin/env bash
# Builds the C libraries of the browser edition for wasm, from Debian's own source packages.
#   scripts/web-libs.sh SOURCES PREFIX
# SOURCES holds the unpacked source packages (one folder each, as dpkg-source -x leaves them);
# PREFIX receives include/ and lib/. scripts/web.sh calls it once per set of Debian versions
# (this file's content is part of its cache key, so a change here builds them again).
#
# No library runs its own configure step: each one's wasm configuration is fixed here (SDL2
# ships one for Emscripten), and every file is compiled by one Ninja file, so a build from
# scratch takes about as long as its largest library does to compile. Only SQLite's
# amalgamation is made natively first (its own generators write sqlite3.c).
set -euo pipefail
src="$(cd "$1" && pwd)"
prefix="$2"
jobs="${JOBS:-4}"
mkdir -p "$prefix/include/SDL2" "$prefix/include/freetype2" "$prefix/lib" "$prefix/obj" "$prefix/gen"
prefix="$(cd "$prefix" && pwd)"
gen="$prefix/gen"

dir() {  # the unpacked folder of source package $1
  local d
  d=$(find "$src" -maxdepth 1 -mindepth 1 -type d -name "$1-[0-9]*" | sort | tail -1)
  [[ -n "$d" ]] || { echo "web-libs: no unpacked source of $1 in $src" >&2; exit 1; }
  echo "$d"
}
SDL="$(dir libsdl2)"
TTF="$(dir libsdl2-ttf)"
MIX="$(dir libsdl2-mixer)"
IMG="$(dir libsdl2-image)"
FT="$(dir freetype)"
PNG="$(dir libpng1.6)"
Z="$(dir zlib)"
OGG="$(dir libogg)"
VORBIS="$(dir libvorbis)"
SQL="$(dir sqlite3)"

# --- configuration written for wasm ---------------------------------------------------------
cat > "$gen/config_types.h" <<'EOF'
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
EOF
# FreeType: TrueType outlines only (the interface face), grey and mono rasterisers.
cat > "$gen/ftmodule-web.h" <<'EOF'
FT_USE_MODULE( FT_Module_Class, autofit_module_class )
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, psnames_module_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
EOF
cp "$PNG/scripts/pnglibconf.h.prebuilt" "$gen/pnglibconf.h"

# --- headers --------------------------------------------------------------------------------
cp "$SDL"/include/*.h "$prefix/include/SDL2/"
cp "$TTF/SDL_ttf.h" "$MIX/include/SDL_mixer.h" "$IMG/SDL_image.h" "$prefix/include/SDL2/"
cp -r "$FT/include/." "$prefix/include/freetype2/"
cp "$PNG/png.h" "$PNG/pngconf.h" "$gen/pnglibconf.h" "$Z/zlib.h" "$Z/zconf.h" "$prefix/include/"
mkdir -p "$prefix/include/ogg" "$prefix/include/vorbis"
cp "$OGG/include/ogg/ogg.h" "$OGG/include/ogg/os_types.h" "$gen/config_types.h" "$prefix/include/ogg/"
cp "$VORBIS"/include/vorbis/*.h "$prefix/include/vorbis/"
# Header-only libraries from the Debian packages the desktop build uses (their versions are
# part of the cache key).
cp -r /usr/include/nlohmann /usr/include/fmt /usr/include/CLI "$prefix/include/"

# --- the Ninja file -------------------------------------------------------------------------
ninja_file="$prefix/obj/build.ninja"
{
  echo "cflags = -O2 -g0 -w"
  echo "rule cc"
  echo "  command = emcc \$cflags \$flags -c \$in -o \$out"
  echo "  description = cc \$in"
  echo "rule ar"
  echo "  command = rm -f \$out && emar rcs \$out \$in"
  echo "  description = ar \$out"
  echo "rule amalgamation"
  echo "  command = \$cmd"
  echo "  description = sqlite3.c"

} > "$ninja_file"

# lib NAME "FLAGS" FILES... : one archive lib/libNAME.a
lib() {
  local name="$1" flags="$2"
  shift 2
  local objs=() f o
  for f in "$@"; do
    o="$prefix/obj/$name/${f#"$src"/}.o"
    objs+=("$o")
    printf 'build %s: cc %s\n  flags = %s\n' "$o" "$f" "$flags" >> "$ninja_file"
  done
  printf 'build %s: ar %s\n' "$prefix/lib/lib$name.a" "${objs[*]}" >> "$ninja_file"
}
files() { for pattern in "$@"; do compgen -G "$pattern" || true; done | sort; }

lib z "-DHAVE_UNISTD_H -DHAVE_STDARG_H" \
  $(for n in adler32 compress crc32 deflate gzclose gzlib gzread gzwrite infback inffast inflate inftrees trees uncompr zutil; do echo "$Z/$n.c"; done)

lib png "-I$gen -I$Z -DPNG_ARM_NEON_OPT=0" \
  $(for n in png pngerror pngget pngmem pngpread pngread pngrio pngrtran pngrutil pngset pngtrans pngwio pngwrite pngwtran pngwutil; do echo "$PNG/$n.c"; done)

lib ogg "-I$prefix/include" "$OGG/src/bitwise.c" "$OGG/src/framing.c"

lib vorbis "-I$prefix/include -I$VORBIS/lib" \
  $(for n in analysis bitrate block codebook envelope floor0 floor1 info lookup lpc lsp mapping0 mdct psy registry res0 sharedbook smallft synthesis window vorbisenc vorbisfile; do echo "$VORBIS/lib/$n.c"; done)

lib freetype "-DFT2_BUILD_LIBRARY '-DFT_CONFIG_MODULES_H=<ftmodule-web.h>' -DFT_CONFIG_OPTION_SYSTEM_ZLIB -I$gen -I$FT/include -I$Z" \
  $(for n in ftsystem ftinit ftdebug ftbase ftbbox ftbitmap ftglyph ftsynth ftstroke ftmm ftfstype ftgasp; do echo "$FT/src/base/$n.c"; done) \
  "$FT/src/truetype/truetype.c" "$FT/src/sfnt/sfnt.c" "$FT/src/smooth/smooth.c" "$FT/src/raster/raster.c" \
  "$FT/src/autofit/autofit.c" "$FT/src/psnames/psnames.c" "$FT/src/gzip/ftgzip.c"

# SDL2 as its CMake build for Emscripten would put it together: every file is guarded by the
# drivers SDL_config_emscripten.h turns on.
lib SDL2 "-I$SDL/include -I$SDL/src -I$SDL/src/video/khronos -DNDEBUG" $(files \
  "$SDL/src/*.c" "$SDL/src/atomic/*.c" "$SDL/src/audio/*.c" "$SDL/src/audio/disk/*.c" "$SDL/src/audio/dummy/*.c" \
  "$SDL/src/audio/emscripten/*.c" "$SDL/src/cpuinfo/*.c" "$SDL/src/dynapi/*.c" "$SDL/src/events/*.c" \
  "$SDL/src/file/*.c" "$SDL/src/filesystem/emscripten/*.c" "$SDL/src/haptic/*.c" "$SDL/src/haptic/dummy/*.c" \
  "$SDL/src/joystick/*.c" "$SDL/src/joystick/emscripten/*.c" "$SDL/src/libm/*.c" "$SDL/src/loadso/dlopen/*.c" \
  "$SDL/src/locale/*.c" "$SDL/src/locale/emscripten/*.c" "$SDL/src/misc/*.c" "$SDL/src/misc/emscripten/*.c" \
  "$SDL/src/power/*.c" "$SDL/src/power/emscripten/*.c" "$SDL/src/render/*.c" "$SDL/src/render/opengles2/*.c" \
  "$SDL/src/render/software/*.c" "$SDL/src/sensor/*.c" "$SDL/src/sensor/dummy/*.c" "$SDL/src/stdlib/*.c" \
  "$SDL/src/thread/*.c" "$SDL/src/thread/generic/*.c" "$SDL/src/timer/*.c" "$SDL/src/timer/unix/*.c" \
  "$SDL/src/video/*.c" "$SDL/src/video/emscripten/*.c" "$SDL/src/video/yuv2rgb/*.c")

lib SDL2_ttf "-I$prefix/include/SDL2 -I$prefix/include/freetype2" "$TTF/SDL_ttf.c"

# The game decodes its own clips and hands SDL_mixer raw samples: no music codec is needed
# (the codec files compile to nothing without their MUSIC_ switch).
lib SDL2_mixer "-I$prefix/include/SDL2 -I$MIX/src -I$MIX/src/codecs -DMUSIC_WAV" $(files "$MIX/src/*.c" "$MIX/src/codecs/*.c")

# Downloaded pictures (PNG, JPEG) through SDL_image's bundled stb_image; the other formats'
# files compile to stubs that refuse.
lib SDL2_image "-I$prefix/include/SDL2 -DLOAD_PNG -DLOAD_JPG -DUSE_STBIMAGE" $(files "$IMG/IMG*.c")

# SQLite: the amalgamation is generated natively, then compiled for wasm without threads or
# extension loading.
sqlbuild="$prefix/obj/sqlite-native"
printf 'build %s: amalgamation\n  cmd = mkdir -p %s && cd %s && %s/configure --disable-tcl --disable-readline -q >/dev/null && make -s sqlite3.c >/dev/null\n' \
  "$sqlbuild/sqlite3.c" "$sqlbuild" "$sqlbuild" "$SQL" >> "$ninja_file"
printf 'build %s: cc %s\n  flags = -DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0\n' \
  "$prefix/obj/sqlite3.o" "$sqlbuild/sqlite3.c" >> "$ninja_file"
printf 'build %s: ar %s\n' "$prefix/lib/libsqlite3.a" "$prefix/obj/sqlite3.o" >> "$ninja_file"

ninja -C "$prefix/obj" -j "$jobs"
cp "$sqlbuild/sqlite3.h" "$prefix/include/"
echo "web-libs: built into $prefix"

# pkg-config files, so the project's CMake finds these exactly as it finds Debian's on the desktop.
pc="$prefix/lib/pkgconfig"
mkdir -p "$pc"
pcfile() {  # NAME "REQUIRES" "CFLAGS" "LIBS"
  printf 'prefix=%s\nincludedir=${prefix}/include\nlibdir=${prefix}/lib\n\nName: %s\nDescription: %s for wasm\nVersion: 0\nRequires: %s\nCflags: %s\nLibs: %s\n' \
    "$prefix" "$1" "$1" "$2" "$3" "$4" > "$pc/$1.pc"
}
pcfile zlib "" "-I\${includedir}" "-L\${libdir} -lz"
pcfile libpng "zlib" "-I\${includedir}" "-L\${libdir} -lpng"
pcfile ogg "" "-I\${includedir}" "-L\${libdir} -logg"
pcfile vorbis "ogg" "-I\${includedir}" "-L\${libdir} -lvorbis"
pcfile vorbisfile "vorbis" "-I\${includedir}" ""
pcfile vorbisenc "vorbis" "-I\${includedir}" ""
pcfile freetype2 "zlib" "-I\${includedir}/freetype2" "-L\${libdir} -lfreetype"
pcfile sdl2 "" "-I\${includedir}/SDL2" "-L\${libdir} -lSDL2"
pcfile SDL2_ttf "sdl2 freetype2" "-I\${includedir}/SDL2" "-L\${libdir} -lSDL2_ttf"
pcfile SDL2_mixer "sdl2" "-I\${includedir}/SDL2" "-L\${libdir} -lSDL2_mixer"
pcfile SDL2_image "sdl2" "-I\${includedir}/SDL2" "-L\${libdir} -lSDL2_image"
pcfile sqlite3 "" "-I\${includedir}" "-L\${libdir} -lsqlite3"
