#!/usr/bin/env bash
# One entry point for people and CI:
#   ./brawler.sh play   install what is missing, build, start the game
#   ./brawler.sh test   install what is missing, build, run every test
#   ./brawler.sh web    build the page into build-web/ and serve it on this machine
#   ./brawler.sh web-test   build the page and run its tests (node and headless Chromium)
# Extra arguments after "play" go to the game; after "test" to ctest.
# Environment: BRAWLER_BUILD_DIR (build), BRAWLER_JOBS (all cores), BRAWLER_BUILD_TYPE
# (RelWithDebInfo; CI builds Release, as packagers do), taken when the build folder is first
# configured.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
    build-essential cmake ninja-build pkg-config
    libsqlite3-dev libpugixml-dev nlohmann-json3-dev libfreetype-dev libpng-dev
    libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libvorbis-dev libwebp-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core fonts-opendin python3
)
# The page's toolchain, the source packages of its libraries, and the browser its tests drive.
WEB_PACKAGES=(emscripten dpkg-dev tcl chromium nodejs)
BUILD_DIR=${BRAWLER_BUILD_DIR:-build}
WEB_DIR=${BRAWLER_WEB_DIR:-build-web}
JOBS=${BRAWLER_JOBS:-$(nproc)}
BUILD_TYPE=${BRAWLER_BUILD_TYPE:-RelWithDebInfo}

install_missing() {
    local wanted=("${PACKAGES[@]}" "$@") missing=() name flag state
    local -A installed=()
    # One query for every package: a package dpkg has never heard of is simply not listed.
    while read -r name _ flag state; do
        [ "$flag" = ok ] && [ "$state" = installed ] && installed[$name]=1
    done < <(dpkg-query -W -f='${Package} ${Status}\n' "${wanted[@]}" 2>/dev/null)
    for p in "${wanted[@]}"; do
        [ -n "${installed[$p]:-}" ] || missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "brawler.sh: installing ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "brawler.sh: need root or sudo to install: ${missing[*]}" >&2; exit 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -q
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
}

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

# apt-get source needs a deb-src line: the same mirror and release as the first deb line.
ensure_source_lists() {
    [ -n "$(apt-cache showsrc --only-source libsdl2 2>/dev/null | sed -n '/^Version:/p')" ] && return 0
    local uri="" suite="" signed="" list=/etc/apt/sources.list.d/debian.sources
    if [ -f "$list" ]; then
        uri=$(sed -n '0,/^URIs:/s/^URIs: *//p' "$list")
        suite=$(sed -n '0,/^Suites:/s/^Suites: *//p' "$list" | cut -d' ' -f1)
        signed=$(sed -n '0,/^Signed-By:/s/^Signed-By: *//p' "$list")
    fi
    if [ -z "$uri" ]; then
        read -r uri suite < <(awk '$1 == "deb" && $2 !~ /^\[/ { print $2, $3; exit }' /etc/apt/sources.list)
    fi
    echo "brawler.sh: adding source packages from $uri $suite"
    {
        printf 'Types: deb-src\nURIs: %s\nSuites: %s\nComponents: main\n' "$uri" "$suite"
        [ -z "$signed" ] || printf 'Signed-By: %s\n' "$signed"
    } | as_root tee /etc/apt/sources.list.d/brawler-src.sources >/dev/null
    as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
}

# The desktop build's res folder goes into the page: the generator cannot run in a cross build.
build_web() {
    install_missing "${WEB_PACKAGES[@]}"
    command -v npm >/dev/null || install_missing npm
    ensure_source_lists
    configure
    cmake --build "$BUILD_DIR" -j "$JOBS" --target res_pack brawler
    # The toolchain's JavaScript optimiser needs Debian's acorn, which only Debian's node finds.
    export NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH}
    local deps
    deps=$(BRAWLER_JOBS=$JOBS tools/web/build-deps.sh)
    emcmake cmake -S . -B "$WEB_DIR" -DCMAKE_BUILD_TYPE=Release -DBRAWLER_WEB_DEPS="$deps" \
        -DBRAWLER_WEB_RES="$(cd "$BUILD_DIR" && pwd)" >/dev/null
    cmake --build "$WEB_DIR" -j "$JOBS"
}

# Ninja checks a build with nothing to do in a fraction of the time Make takes. A folder
# configured for another generator is configured again for Ninja, keeping its build type,
# compilers, flags and the project's options; its objects are built once more.
configure() {
    local cache="$BUILD_DIR/CMakeCache.txt" generator
    if [ -f "$cache" ]; then
        generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$cache")
        [ "$generator" = Ninja ] && return 0
        local kept=()
        local name='CMAKE_BUILD_TYPE\|CMAKE_C_COMPILER\|CMAKE_CXX_COMPILER\|CMAKE_[A-Z_]*FLAGS[A-Z_]*\|BRAWLER_[A-Z_]*'
        mapfile -t kept < <(sed -n "s/^\($name\):\(BOOL\|STRING\|PATH\|FILEPATH\)=\(.*\)\$/-D\1=\3/p" "$cache")
        echo "brawler.sh: $BUILD_DIR was configured for ${generator:-another generator}; configuring it again for Ninja"
        # CMake keeps a folder's generator for good: its cache and the Makefiles it wrote go.
        rm -rf "$cache" "$BUILD_DIR/CMakeFiles"
        find "$BUILD_DIR" -name Makefile -type f -exec grep -lq '^# CMAKE generated file' {} \; -delete
        cmake -S . -B "$BUILD_DIR" -G Ninja "${kept[@]}" "$@"
        return 0
    fi
    cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "$@"
}

case "${1:-}" in
play)
    shift
    install_missing
    configure
    cmake --build "$BUILD_DIR" -j "$JOBS" --target brawler
    exec "$BUILD_DIR/brawler" "$@"
    ;;
test)
    shift
    install_missing
    configure
    cmake --build "$BUILD_DIR" -j "$JOBS"
    cd "$BUILD_DIR" && exec ctest --output-on-failure -j "$JOBS" "$@"
    ;;
web)
    build_web
    port=${BRAWLER_WEB_PORT:-8000}
    echo "brawler.sh: open http://127.0.0.1:$port/ (Ctrl+C stops the server)"
    exec python3 -m http.server "$port" --bind 127.0.0.1 --directory "$WEB_DIR"
    ;;
web-test)
    build_web
    (cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
    BRAWLER_WEB_DIR="$(cd "$WEB_DIR" && pwd)" BRAWLER_BUILD_DIR="$(cd "$BUILD_DIR" && pwd)" \
        exec node --test tests/web/
    ;;
*)
    echo "usage: ./brawler.sh play [game flags] | test [ctest flags] | web | web-test" >&2
    exit 2
    ;;
esac
