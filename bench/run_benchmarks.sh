#!/usr/bin/env bash
# Runs every benchmark program of a build and the whole-process measurements, and prints a
# summary of medians. The machine is shared and noisy: every figure is a median of repeated
# runs, and ratios are taken within one run.
#
#   bench/run_benchmarks.sh [BUILD_DIR]        (default: build)
#
# Environment: REPS (benchmark repetitions, 5), RUNS (whole-process runs, 11),
# ASSET_RUNS (asset generation runs, 3), BATTLE (autoplay mission, 6:6:1),
# CAMPAIGN_FRAMES (frame cap of the autoplay campaign, 2000000), OUT (result folder,
# BUILD_DIR/bench-results).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
reps=${REPS:-5}
runs=${RUNS:-11}
asset_runs=${ASSET_RUNS:-3}
battle=${BATTLE:-6:6:1}
campaign_frames=${CAMPAIGN_FRAMES:-2000000}
out=${OUT:-$build/bench-results}
mkdir -p "$out"
brawler="$build/brawler"
summary="$out/summary.txt"
: >"$summary"

say() { echo "$*" | tee -a "$summary"; }

# measure NAME RUNS CMD...: runs CMD RUNS times; prints the median wall time, the largest peak
# resident set of one run and the last line of standard output (kept in $out/NAME.last).
measure() {
    local name=$1 n=$2
    shift 2
    python3 - "$out/$name.last" "$n" "$@" <<'EOF'
import os, shutil, statistics, subprocess, sys, tempfile, time
last_file, n, cmd = sys.argv[1], int(sys.argv[2]), sys.argv[3:]
gnu_time = shutil.which("time", path="/usr/bin")
walls, rss, last = [], [], ""
for _ in range(n):
    with tempfile.NamedTemporaryFile("r", suffix=".rss") as rf:
        full = [gnu_time, "-f", "%M", "-o", rf.name, *cmd] if gnu_time else cmd
        start = time.perf_counter()
        p = subprocess.Popen(full, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                             text=True)
        stdout = p.stdout.read()
        # wait4 gives this child's own peak memory when /usr/bin/time is not installed.
        _, status, usage = os.wait4(p.pid, 0)
        walls.append(time.perf_counter() - start)
        code = os.waitstatus_to_exitcode(status)
        if code != 0:
            sys.exit(f"{' '.join(cmd)}: exit {code}")
        kib = int(rf.read().strip().splitlines()[-1]) if gnu_time else usage.ru_maxrss
        rss.append(kib)
        lines = [l for l in stdout.splitlines() if l.strip()]
        last = lines[-1] if lines else ""
open(last_file, "w").write(last + "\n")
print(f"{statistics.median(walls):.4f} {max(rss)} {min(walls):.4f}")
EOF
}

say "brawler benchmarks, $(date -u '+%Y-%m-%d %H:%M UTC')"
say "machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ //'), load $(cut -d' ' -f1-3 /proc/loadavg)"
say "build: $build"
say ""

# --- Google Benchmark programs: medians of $reps repetitions
for prog in "$build"/bench/*_bench; do
    [ -x "$prog" ] || continue
    name=$(basename "$prog")
    # Interleaved repetitions: a slow spell of the machine falls on both sides of a ratio.
    "$prog" --benchmark_repetitions="$reps" --benchmark_report_aggregates_only=true \
        --benchmark_enable_random_interleaving=true \
        --benchmark_out="$out/$name.json" --benchmark_out_format=json >/dev/null 2>"$out/$name.err" ||
        { say "$name: failed (see $out/$name.err)"; continue; }
    python3 - "$out/$name.json" <<'EOF' | tee -a "$summary"
import json, sys
data = json.load(open(sys.argv[1]))
medians = {b["run_name"]: b for b in data["benchmarks"] if b.get("aggregate_name") == "median"}
if not medians:  # one repetition: no aggregates, the single run stands for itself
    medians = {b["run_name"]: b for b in data["benchmarks"] if b.get("run_type") == "iteration"}
for name, b in medians.items():
    print(f"  {name:<64} {b['real_time']:>12.3f} {b['time_unit']}  (median of {b.get('repetitions', 1)})")
for frame, goal in (("", 1.1), ("Heavy", 1.0)):
    engine = next((b for n, b in medians.items() if n.startswith(f"BM_Draw{frame}BattleEngine")), None)
    bare = next((b for n, b in medians.items() if n.startswith(f"BM_Draw{frame}BattleBareSdl")), None)
    if engine and bare:
        # "paired": the median ratio of frames drawn back to back, steadier on a busy machine.
        print(f"  engine draw / bare SDL loop, {frame.lower() or 'ordinary'} frame: "
              f"{engine['real_time'] / bare['real_time']:.3f}, paired {bare.get('paired', float('nan')):.3f} "
              f"(goal <= {goal}; {bare.get('differ%', float('nan')):.2f} % of pixels differ, at most 3)")
frame = medians.get("BM_BattleFrame/enemies:1/coins:100/shots:10/manual_time")
if frame:
    print(f"  battle frame at the 6-6 load: {frame['real_time']:.2f} {frame['time_unit']} (goal <= 50 us)")
EOF
done
say ""

# --- whole process
one_frame=$(mktemp)
trap 'rm -f "$one_frame"; rm -rf "$out/pack"' EXIT
echo "frames 1" >"$one_frame"
read -r wall rss fastest < <(measure startup "$runs" "$brawler" --headless --script "$one_frame")
say "start-up to the first frame (brawler --headless --script <frames 1>): median ${wall} s, fastest ${fastest} s, peak RSS ${rss} KiB ($runs runs)"

read -r wall rss fastest < <(measure battle_startup "$runs" "$brawler" --headless --battle "$battle" --script "$one_frame")
say "start-up into battle $battle, first frame: median ${wall} s, peak RSS ${rss} KiB ($runs runs)"

assetgen="$build/tools/assetgen/assetgen"
if [ -x "$assetgen" ]; then
    read -r wall rss fastest < <(measure assetgen "$asset_runs" "$assetgen" "$out/pack" "$root/art")
    say "asset generation (assetgen OUT art): median ${wall} s, peak RSS ${rss} KiB ($asset_runs runs)"
fi

# --- the built-in player, when this build has it
if "$brawler" --help | grep -q autoplay; then
    read -r wall rss fastest < <(measure autoplay_battle 3 "$brawler" --headless --battle "$battle" --autoplay)
    python3 - "$out/autoplay_battle.last" "$wall" <<'EOF' | tee -a "$summary"
import json, sys
line, wall = open(sys.argv[1]).read().strip(), float(sys.argv[2])
try:
    result = json.loads(line)
except ValueError:
    sys.exit(f"autoplay: no JSON summary line: {line!r}")
frames = next((v for k, v in result.items() if "frame" in k.lower() and isinstance(v, (int, float))), None)
if frames is None:
    print(f"autoplay mission: {wall:.3f} s, no frame count in {line}")
else:
    print(f"autoplay mission: {frames} frames in {wall:.3f} s = {frames / (wall * 40):.0f}x real time (goal >= 1000x)")
EOF
    read -r wall rss fastest < <(measure autoplay_campaign 1 "$brawler" --headless --autoplay --campaign --max-frames "$campaign_frames")
    say "autoplay campaign (--max-frames $campaign_frames): ${wall} s, peak RSS ${rss} KiB"
else
    say "autoplay: not in this build (brawler --help names no --autoplay); mission speed and campaign memory skipped"
fi
say ""
say "results: $out"
