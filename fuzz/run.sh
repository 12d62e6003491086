#!/usr/bin/env bash
# Builds the fuzz targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer, and runs
# each for SECONDS (default 60) from its seed corpus and the words of its format (fuzz/dict/),
# with leak detection on. Fails when any target crashes, leaks, trips a sanitizer, hangs or
# breaks a property it checks; the input that did it is kept in build-fuzz/artifacts/.
# Without clang the targets are built with the default compiler, still sanitized, and only
# replay their seed corpora.
#
#   fuzz/run.sh [SECONDS] [TARGET...]
# Environment: BRAWLER_FUZZ_BUILD_DIR (build-fuzz), BRAWLER_JOBS (build jobs, 4),
# BRAWLER_FUZZ_JOBS (targets run at once, 2), BRAWLER_FUZZ_RES_ROOT (a folder holding res/;
# default the ordinary build's, BRAWLER_BUILD_DIR or build, when it has generated one).
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_EACH=${1:-60}
shift || true
BUILD_DIR=${BRAWLER_FUZZ_BUILD_DIR:-build-fuzz}
JOBS=${BRAWLER_JOBS:-4}
RUN_JOBS=${BRAWLER_FUZZ_JOBS:-2}
ALL_TARGETS=(plist spine skeleton image_info replay script store profile)
TARGETS=("$@")
[ ${#TARGETS[@]} -eq 0 ] && TARGETS=("${ALL_TARGETS[@]}")

compilers=()
libfuzzer=0
if command -v clang++ >/dev/null && command -v clang >/dev/null; then
    compilers=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
    libfuzzer=1
else
    echo "fuzz/run.sh: no clang; replaying the seed corpora only" >&2
fi
# The resource pack of the ordinary build, when there is one, spares generating another.
RES_ROOT=${BRAWLER_FUZZ_RES_ROOT:-}
if [ -z "$RES_ROOT" ] && [ -f "${BRAWLER_BUILD_DIR:-build}/res/.generated" ]; then
    RES_ROOT=$(cd "${BRAWLER_BUILD_DIR:-build}" && pwd)
fi
# Asserts stay on (no NDEBUG): an invariant that breaks on odd input is a find too.
cmake -S . -B "$BUILD_DIR" "${compilers[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" \
    -DBRAWLER_FUZZ=ON -DBRAWLER_SANITIZE=ON -DBRAWLER_TESTS=OFF -DBRAWLER_BENCH=OFF -DBRAWLER_SDL=OFF \
    -DBRAWLER_FUZZ_RES_ROOT="$RES_ROOT" >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS" --target fuzz_all

export ASAN_OPTIONS=detect_leaks=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
if [ -z "${ASAN_SYMBOLIZER_PATH:-}" ] && command -v llvm-symbolizer >/dev/null; then
    export ASAN_SYMBOLIZER_PATH=$(command -v llvm-symbolizer)
fi

mkdir -p "$BUILD_DIR/artifacts" "$BUILD_DIR/logs"
run_one() {
    local name=$1
    local bin="$BUILD_DIR/fuzz/fuzz_$name" seeds="fuzz/corpus/$name" log="$BUILD_DIR/logs/$name.log"
    if [ "$libfuzzer" -eq 0 ]; then
        "$bin" "$seeds" >"$log" 2>&1
        return
    fi
    # New finds go to the build's corpus, never into the tree's small seed folders.
    local work="$BUILD_DIR/corpus/$name"
    mkdir -p "$work"
    local dict=()
    [ -f "fuzz/dict/$name.dict" ] && dict=(-dict="fuzz/dict/$name.dict")
    "$bin" -max_total_time="$SECONDS_EACH" -timeout=20 -rss_limit_mb=2048 -max_len=16384 "${dict[@]}" \
        -print_final_stats=1 -artifact_prefix="$BUILD_DIR/artifacts/$name-" "$work" "$seeds" >"$log" 2>&1
}

failed=()
pids=()
names=()
wait_one() {
    local i=$1
    if ! wait "${pids[$i]}"; then
        failed+=("${names[$i]}")
    fi
}
for name in "${TARGETS[@]}"; do
    if [ ! -d "fuzz/corpus/$name" ]; then
        echo "fuzz/run.sh: unknown target '$name' (${ALL_TARGETS[*]})" >&2
        exit 2
    fi
    run_one "$name" &
    pids+=($!)
    names+=("$name")
    if [ ${#pids[@]} -ge "$RUN_JOBS" ]; then
        wait_one 0
        pids=("${pids[@]:1}")
        names=("${names[@]:1}")
    fi
done
for i in "${!pids[@]}"; do
    wait_one "$i"
done

for name in "${TARGETS[@]}"; do
    log="$BUILD_DIR/logs/$name.log"
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$log" | grep -o '[0-9]*$' || true)
    cov=$(grep -o 'cov: [0-9]*' "$log" | tail -1 || true)
    echo "fuzz: $name ${runs:+$runs runs }${cov}"
done
if [ ${#failed[@]} -gt 0 ]; then
    for name in "${failed[@]}"; do
        echo "=== fuzz: $name failed; the end of $BUILD_DIR/logs/$name.log:" >&2
        tail -n 60 "$BUILD_DIR/logs/$name.log" >&2
    done
    echo "fuzz: ${#failed[@]} of ${#TARGETS[@]} targets failed: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: all ${#TARGETS[@]} targets ran clean"
