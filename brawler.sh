#!/usr/bin/env bash
# One entry point for people and CI:
#   ./brawler.sh play   install what is missing, build, start the game
#   ./brawler.sh test   install what is missing, build, run every test
# Extra arguments after "play" go to the game; after "test" to ctest.
# Environment: BRAWLER_BUILD_DIR (build), BRAWLER_JOBS (all cores), BRAWLER_BUILD_TYPE
# (RelWithDebInfo; CI builds Release, as packagers do), taken when the build folder is first
# configured.
set -euo pipefail
cd "$(dirname "$0")"

PACKAGES=(
    build-essential cmake pkg-config
    libsqlite3-dev libpugixml-dev nlohmann-json3-dev libfreetype-dev libpng-dev
    libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev libvorbis-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    fonts-dejavu-core fonts-opendin python3
)
BUILD_DIR=${BRAWLER_BUILD_DIR:-build}
JOBS=${BRAWLER_JOBS:-$(nproc)}
BUILD_TYPE=${BRAWLER_BUILD_TYPE:-RelWithDebInfo}

install_missing() {
    local missing=()
    for p in "${PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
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

configure() {
    if [ ! -f "$BUILD_DIR/CMakeCache.txt" ]; then
        cmake -S . -B "$BUILD_DIR" -DCMAKE_BUILD_TYPE="$BUILD_TYPE" "$@"
    fi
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
*)
    echo "usage: ./brawler.sh play [game flags] | ./brawler.sh test [ctest flags]" >&2
    exit 2
    ;;
esac
