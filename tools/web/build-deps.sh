#!/usr/bin/env bash
# Builds the libraries the page links (zlib, libpng, FreeType, pugixml, SQLite, SDL2 and its
# picture, text and sound add-ons) for WebAssembly from Debian's source packages, and prints
# the folder that holds them. The toolchain's own ports download at build time, which this
# machine cannot do.
#
# The result is cached under BRAWLER_WEB_CACHE (default ~/.cache/brawler-web), keyed by the
# source packages' versions, the toolchain's version and this script's text. A build goes to a
# temporary folder that is renamed into place only when complete, so an interrupted run never
# leaves a cache that looks whole.
#
# Every library is compiled file by file with its own shipped configuration headers, all of
# them in one parallel make: their configure steps would take longer than the compiles on a
# two-core machine. Size-optimised: none of them is on the frame's hot path.
set -euo pipefail

JOBS=${BRAWLER_JOBS:-$(nproc)}
CACHE=${BRAWLER_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/brawler-web}
PACKAGES=(sqlite3 libsdl2 freetype zlib libpng1.6 pugixml libsdl2-image libsdl2-ttf libsdl2-mixer)
SELF=$(readlink -f "$0")

log() { echo "build-deps: [${SECONDS}s] $*" >&2; }

# The version apt-get source would fetch: the highest one the source lists offer.
source_version() {
    apt-cache showsrc --only-source "$1" 2>/dev/null | sed -n 's/^Version: //p' |
        sort -V | tail -n 1
}

versions=""
for p in "${PACKAGES[@]}"; do
    v=$(source_version "$p")
    [ -n "$v" ] || { log "no source package '$p': is a deb-src line configured?"; exit 1; }
    versions+="$p=$v;"
done
key=$( (echo "$versions"; dpkg-query -W nlohmann-json3-dev; emcc -dumpversion; cat "$SELF") | sha256sum | cut -c1-16)
prefix="$CACHE/deps-$key"
if [ -f "$prefix/.complete" ]; then
    echo "$prefix"
    exit 0
fi

mkdir -p "$CACHE"
work=$(mktemp -d "$CACHE/tmp.XXXXXX")
trap 'rm -rf "$work"' EXIT
out="$work/prefix"
mkdir -p "$out/include" "$out/lib" "$work/src" "$work/obj"

log "fetching sources into $work/src"
# In parallel: unpacking and patching dominate, not the download.
(cd "$work/src" && for p in "${PACKAGES[@]}"; do
    apt-get source -q "$p" >"$p.log" 2>&1 &
done
fail=0
for job in $(jobs -p); do wait "$job" || fail=1; done
[ $fail -eq 0 ] || { cat ./*.log >&2; exit 1; })
srcdir() { find "$work/src" -maxdepth 1 -type d -name "$1-[0-9]*" | head -n 1; }

# The compiler itself with the toolchain's flags: emcc's own start-up would cost more CPU than
# many of these small files take to compile.
clang=$(command -v clang-14 || command -v clang)
ccflags=$(emcc --cflags)
cxxflags=$(em++ --cflags)
mk="$work/Makefile"
echo "all:" >"$mk"
# lib NAME "FLAGS" FILES...: a rule per object and one for the archive.
lib() {
    local name=$1 flags=$2
    shift 2
    local objs=() i=0 cc
    for f in "$@"; do
        local o="$work/obj/$name/$i.o"
        case "$f" in *.cpp) cc="$clang -x c++ $cxxflags" ;; *) cc="$clang $ccflags" ;; esac
        printf '%s: %s\n\t@mkdir -p $(@D) && %s -Os -DNDEBUG %s -c $< -o $@\n' "$o" "$f" "$cc" "$flags" >>"$mk"
        objs+=("$o")
        i=$((i + 1))
    done
    printf '%s: %s\n\temar rcs $@ $^\nall: %s\n' "$out/lib/lib$name.a" "${objs[*]}" "$out/lib/lib$name.a" >>"$mk"
}

# SQLite first, the longest single compile. Its amalgamation is generated from the source tree
# by its own make rules (tclsh).
sq=$(srcdir sqlite3)
log "generating the SQLite amalgamation"
mkdir -p "$work/obj/sqlgen"
(cd "$work/obj/sqlgen" && make -s -f "$sq/Makefile.linux-gcc" TOP="$sq" sqlite3.c >"$work/sqlite.log" 2>&1) ||
    { cat "$work/sqlite.log" >&2; exit 1; }
lib sqlite3 "-DSQLITE_THREADSAFE=0 -DSQLITE_OMIT_LOAD_EXTENSION -DSQLITE_DEFAULT_MEMSTATUS=0" \
    "$work/obj/sqlgen/sqlite3.c"
cp "$work/obj/sqlgen/sqlite3.h" "$out/include/"

# SDL2 with its shipped Emscripten configuration: no threads, WebGL renderer, Web Audio.
sdl=$(srcdir libsdl2)
mapfile -t sdlfiles < <(
    cd "$sdl/src" && ls ./*.c atomic/*.c audio/*.c audio/{disk,dummy,emscripten}/*.c cpuinfo/*.c \
        dynapi/*.c events/*.c file/*.c filesystem/emscripten/*.c haptic/*.c haptic/dummy/*.c \
        joystick/*.c joystick/{emscripten,virtual}/*.c loadso/dlopen/*.c locale/*.c \
        locale/emscripten/*.c misc/*.c misc/emscripten/*.c power/*.c power/emscripten/*.c \
        render/*.c render/{opengles2,software}/*.c sensor/*.c sensor/dummy/*.c stdlib/*.c \
        thread/*.c thread/generic/*.c timer/*.c timer/unix/*.c video/*.c \
        video/{emscripten,yuv2rgb}/*.c libm/*.c | sed "s|^|$sdl/src/|"
)
lib SDL2 "-I$sdl/include -I$sdl/src -Wno-everything" "${sdlfiles[@]}"
mkdir -p "$out/include/SDL2"
cp "$sdl"/include/*.h "$out/include/SDL2/"

# FreeType with its default modules, one file per module as its build documentation lists;
# its compressed-font reader uses the zlib below, not a second copy of its own.
ft=$(srcdir freetype)
z=$(srcdir zlib)
lib freetype "-DFT2_BUILD_LIBRARY -DFT_CONFIG_OPTION_SYSTEM_ZLIB -I$ft/include -I$z -Wno-everything" \
    "$ft"/src/base/{ftsystem,ftinit,ftdebug,ftbase,ftbbox,ftglyph,ftbdf,ftbitmap,ftcid,ftfstype,ftgasp,ftgxval,ftmm,ftotval,ftpatent,ftpfr,ftstroke,ftsynth,fttype1,ftwinfnt}.c \
    "$ft"/src/{autofit/autofit,bdf/bdf,cff/cff,cid/type1cid,gzip/ftgzip,lzw/ftlzw,pcf/pcf,pfr/pfr,psaux/psaux,pshinter/pshinter,psnames/psnames,raster/raster,sdf/sdf,sfnt/sfnt,smooth/smooth,svg/svg,truetype/truetype,type1/type1,type42/type42,winfonts/winfnt}.c
mkdir -p "$out/include/freetype2"
cp -r "$ft/include/ft2build.h" "$ft/include/freetype" "$out/include/freetype2/"

lib z "-DHAVE_UNISTD_H -DHAVE_STDARG_H" \
    "$z"/{adler32,compress,crc32,deflate,gzclose,gzlib,gzread,gzwrite,infback,inffast,inflate,inftrees,trees,uncompr,zutil}.c
cp "$z"/zlib.h "$z"/zconf.h "$out/include/"

# libpng with its shipped default configuration.
png=$(srcdir libpng1.6)
cp "$png/scripts/pnglibconf.h.prebuilt" "$png/pnglibconf.h"
lib png "-I$z -DPNG_ARM_NEON_OPT=0" \
    "$png"/{png,pngerror,pngget,pngmem,pngpread,pngread,pngrio,pngrtran,pngrutil,pngset,pngtrans,pngwio,pngwrite,pngwtran,pngwutil}.c
cp "$png"/png.h "$png"/pngconf.h "$png"/pnglibconf.h "$out/include/"

pugi=$(srcdir pugixml)
lib pugixml "-std=c++17" "$pugi/src/pugixml.cpp"
cp "$pugi/src/pugixml.hpp" "$pugi/src/pugiconfig.hpp" "$out/include/"

sdlinc="-I$sdl/include -I$ft/include"
img=$(srcdir libsdl2-image)
mapfile -t imgfiles < <(ls "$img"/IMG*.c | grep -v IMG_WIC.c)
lib SDL2_image "$sdlinc -DLOAD_PNG -DLOAD_JPG -DUSE_STBIMAGE -Wno-everything" "${imgfiles[@]}"
cp "$img/SDL_image.h" "$out/include/SDL2/"

ttf=$(srcdir libsdl2-ttf)
lib SDL2_ttf "$sdlinc -DTTF_USE_HARFBUZZ=0 -Wno-everything" "$ttf/SDL_ttf.c"
cp "$ttf/SDL_ttf.h" "$out/include/SDL2/"

# The pack's sounds are WAV effects and Ogg Vorbis music, decoded by the bundled stb_vorbis.
mix=$(srcdir libsdl2-mixer)
mapfile -t mixfiles < <(ls "$mix"/src/*.c "$mix"/src/codecs/*.c)
lib SDL2_mixer "$sdlinc -I$mix/include -I$mix/src -I$mix/src/codecs -DMUSIC_WAV -DMUSIC_OGG -DOGG_USE_STB -Wno-everything" \
    "${mixfiles[@]}"
cp "$mix/include/SDL_mixer.h" "$out/include/SDL2/"

# nlohmann-json is header-only and the same for every target: Debian's own headers.
cp -r /usr/include/nlohmann "$out/include/"

log "compiling"
make -s -j "$JOBS" -f "$mk" all

echo "$versions" >"$out/versions.txt"
touch "$out/.complete"
rm -rf "$prefix"
mv "$out" "$prefix"
log "libraries ready in $prefix"
echo "$prefix"
