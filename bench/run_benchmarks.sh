#!/usr/bin/env bash
# Runs every benchmark program of a build and the whole-process measurements, and writes
# docs/performance.md from that one run: the machine, the date, and every figure with its run
# count and spread. Nothing in that file is written by hand; run this again to renew it.
#
#   bench/run_benchmarks.sh [BUILD_DIR]        (default: build)
#
# Environment: REPS (benchmark repetitions, 5), RUNS (whole-process runs, 11), ASSET_RUNS
# (asset generation runs, 3), CAMPAIGN_RUNS (3), BATTLE (autoplay mission, 6:6:1), SEED
# (campaign seed, 1), OUT (result folder, BUILD_DIR/bench-results), DOC (the page written,
# docs/performance.md; "-" for standard output only), WEB_DIR (the browser build whose file
# sizes are listed when it exists, build-web).
#
# The machine may be shared and noisy: figures are medians, repetitions of a program are
# interleaved at random, and the two sides of a ratio run interleaved, so a slow spell falls
# on both. The windowed start-up needs xvfb-run (or a DISPLAY) and the SDL build.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
export BENCH_ROOT=$root BENCH_BUILD=$build
export BENCH_OUT=${OUT:-$build/bench-results}
export BENCH_DOC=${DOC:-$root/docs/performance.md}
mkdir -p "$BENCH_OUT"

# The windowed start-up runs under one virtual display of its own, made here.
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null && [ -x "$build/bench/bare_window" ] &&
    [ -z "${BENCH_UNDER_XVFB:-}" ]; then
    BENCH_UNDER_XVFB=1 exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" "$build"
fi

exec python3 - <<'EOF'
import datetime, glob, json, os, re, shutil, statistics, subprocess, sys, tempfile, time

root, build, out, doc = (os.environ[k] for k in ("BENCH_ROOT", "BENCH_BUILD", "BENCH_OUT", "BENCH_DOC"))
reps = int(os.environ.get("REPS", "5"))
runs = int(os.environ.get("RUNS", "11"))
asset_runs = int(os.environ.get("ASSET_RUNS", "3"))
campaign_runs = int(os.environ.get("CAMPAIGN_RUNS", "3"))
battle = os.environ.get("BATTLE", "6:6:1")
seed = os.environ.get("SEED", "1")
brawler = os.path.join(build, "brawler")
lines = []


def say(text=""):
    lines.append(text)
    print(text, flush=True)


def spread(values, unit="", digits=3):
    """median, then min-max and the count: every figure says how many runs and how far apart."""
    m = statistics.median(values)
    f = f"{{:.{digits}f}}"
    return f"{f.format(m)}{unit} (min {f.format(min(values))}, max {f.format(max(values))}, {len(values)} runs)"


def timed(cmd, env=None):
    """Wall time of one run, its peak RSS in KiB, its standard output."""
    start = time.perf_counter()
    p = subprocess.Popen(cmd, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                         text=True, env=env)
    stdout = p.stdout.read()
    _, status, usage = os.wait4(p.pid, 0)
    wall = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"{' '.join(cmd)}: exit {code}")
    return wall, usage.ru_maxrss, stdout


def last_json(stdout):
    for line in reversed(stdout.splitlines()):
        if line.startswith("{"):
            return json.loads(line)
    return {}


cpu = next((l.split(":", 1)[1].strip() for l in open("/proc/cpuinfo") if l.startswith("model name")), "?")
cache = {}
for kv in open(os.path.join(build, "CMakeCache.txt")):
    if kv.startswith(("CMAKE_BUILD_TYPE:", "CMAKE_CXX_COMPILER:")):
        k, v = kv.strip().split("=", 1)
        cache[k.split(":")[0]] = v
say("# Performance")
say()
say("Written by `bench/run_benchmarks.sh` from one run; nothing here is copied by hand. Run it again")
say("to renew the page (`REPS`, `RUNS`, `CAMPAIGN_RUNS`, `ASSET_RUNS`, `BATTLE`, `SEED`, `OUT`, `DOC`).")
say("Speed is measured only here and by the programs in `bench/`, never by tests.")
say()
say(f"- **Date:** {datetime.datetime.now(datetime.timezone.utc):%Y-%m-%d %H:%M} UTC")
say(f"- **Machine:** {os.cpu_count()} CPUs ({len(os.sched_getaffinity(0))} given to this run), {cpu}; "
    "load average at the start "
    f"{' '.join(open('/proc/loadavg').read().split()[:3])}")
say(f"- **Build:** `{build}`, {cache.get('CMAKE_BUILD_TYPE', '?')}, {cache.get('CMAKE_CXX_COMPILER', '?')}")
say(f"- **Programs:** Google Benchmark, {reps} repetitions each, interleaved at random; a figure is the median of"
    " the repetitions with their coefficient of variation (cv). Whole-process figures: median, fastest and"
    " slowest of the runs named.")
say()

# --- Google Benchmark programs
about = {
    "battle_bench": "One battle frame, headless (`Engine::stepFrame`, nothing drawn): stage 6 mission 6 with "
                    "both bosses and the opening wave (`enemies:N` is that load N times over, 5 N enemies), "
                    "coins on the ground and enemy shots in flight, topped up between frames off the clock. "
                    "Every row measures the same 400 frames of play, and each frame ends by reading the battle "
                    "layer's children, as a drawn frame's first walk does, so their deferred sort is counted.",
    "sdl_draw_bench": "Drawing one frozen battle frame at 960 x 640 into an SDL software renderer: the engine's "
                      "`SdlRenderer` against a bare SDL loop drawing the same pictures.",
    "startup_bench": "Launching to the title page's first frame, opening the profile, and building the battle "
                     "cold and warm, headless.",
    "autoplay_bench": "Whole missions played by the built-in player, in process, from the battle's first frame "
                      "to the one that decides it.",
    "engine_bench": "The engine alone: a busy scene's frame, a crowd of frame animations, spawning and "
                    "removing effects.",
}
results = {}
for prog in sorted(glob.glob(os.path.join(build, "bench", "*_bench"))):
    name = os.path.basename(prog)
    js = os.path.join(out, name + ".json")
    p = subprocess.run([prog, f"--benchmark_repetitions={reps}", "--benchmark_report_aggregates_only=true",
                        "--benchmark_enable_random_interleaving=true", f"--benchmark_out={js}",
                        "--benchmark_out_format=json"], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    say(f"## `bench/{name}`")
    say()
    if name in about:
        say(about[name])
        say()
    if p.returncode != 0:
        say(f"Failed (exit {p.returncode}): {p.stderr.strip().splitlines()[-1:] }")
        say()
        continue
    data = json.load(open(js))["benchmarks"]
    # Interleaved repetitions come out shuffled: back to the order the program declares them.
    data.sort(key=lambda b: (b.get("family_index", 0), b.get("per_family_instance_index", 0)))
    agg = {}
    for b in data:
        agg.setdefault(b["run_name"], {})[b.get("aggregate_name", "one")] = b
    results[name] = agg
    say("| benchmark | median | cv | counters |")
    say("|---|---:|---:|---|")
    for run, a in agg.items():
        med = a.get("median") or a.get("one")
        cv = a.get("cv")
        skip = {"name", "run_name", "run_type", "repetitions", "repetition_index", "threads", "iterations",
                "real_time", "cpu_time", "time_unit", "aggregate_name", "aggregate_unit", "family_index",
                "per_family_instance_index", "error_occurred", "error_message"}
        counters = ", ".join(f"{k} {v:g}" for k, v in med.items() if k not in skip and isinstance(v, (int, float)))
        cvs = f"{cv['real_time'] * 100:.1f} %" if cv else "-"
        say(f"| `{run}` | {med['real_time']:.3f} {med['time_unit']} | {cvs} | {counters} |")
    say()
    # Ratios of an engine case to its bare counterpart, whatever the draw benchmark calls them.
    for run, a in agg.items():
        m = re.match(r"(.*?)Engine(.*)", run)
        if not m:
            continue
        for bare_name in (f"{m[1]}BareSdl{m[2]}", f"{m[1]}Bare{m[2]}"):
            if bare_name in agg:
                e, b = (x.get("median") or x.get("one") for x in (a, agg[bare_name]))
                paired = b.get("paired")  # the draw bench's median ratio of frames drawn back to back
                extra = f", paired {paired:.3f}" if paired else ""
                if "differ%" in b:
                    extra += f"; {b['differ%']:.2f} % of pixels differ (at most 3)"
                say(f"- `{run}` / `{bare_name}`: **{e['real_time'] / b['real_time']:.3f}**{extra}")
                break
    if name == "battle_bench":
        # Cost of each added enemy: slopes between the rows of one coin count, by the enemies counter.
        rows = {}
        for run, a in agg.items():
            mm = re.search(r"enemies:(\d+)/coins:(\d+)", run)
            med = a.get("median") or a.get("one")
            if mm:
                rows.setdefault(int(mm[2]), []).append((med.get("enemies", 0), med["real_time"], med["time_unit"]))
        for coins, pts in sorted(rows.items()):
            pts.sort()
            if len(pts) < 3 or pts[-1][0] < 1000:
                continue
            slopes = [((b[1] - a[1]) / (b[0] - a[0]), a[0], b[0]) for a, b in zip(pts, pts[1:]) if b[0] > a[0]]
            unit = pts[0][2]
            parts = ", ".join(f"{int(lo)}->{int(hi)}: {s:.3f} {unit}" for s, lo, hi in slopes)
            lo, hi = min(s for s, *_ in slopes), max(s for s, *_ in slopes)
            say(f"- cost per added enemy at {coins} coins: {parts}; largest / smallest slope "
                f"**{hi / lo:.2f}** (flat within 15 % is <= 1.15)" if lo > 0 else
                f"- cost per added enemy at {coins} coins: {parts}")
    say()

# --- whole process, headless
say("## Whole process")
say()
with tempfile.NamedTemporaryFile("w", suffix=".txt", delete=False) as f:
    f.write("frames 1\n")
    one_frame = f.name
say("| run | wall | peak RSS |")
say("|---|---|---:|")
for label, cmd in (("start-up to the first frame: `brawler --headless --script F` (F: `frames 1`)",
                    [brawler, "--headless", "--script", one_frame]),
                   (f"straight into battle {battle}: `brawler --headless --battle {battle} --script F`",
                    [brawler, "--headless", "--battle", battle, "--script", one_frame])):
    walls, rss = zip(*[timed(cmd)[:2] for _ in range(runs)])
    say(f"| {label} | {spread([w * 1000 for w in walls], ' ms', 1)} | {max(rss) / 1024:.1f} MiB |")
assetgen = os.path.join(build, "tools", "assetgen", "assetgen")
if os.path.exists(assetgen):
    pack = tempfile.mkdtemp()
    walls, rss = zip(*[timed([assetgen, pack, os.path.join(root, "art")])[:2] for _ in range(asset_runs)])
    shutil.rmtree(pack, ignore_errors=True)
    say(f"| the whole resource pack: `assetgen OUT art` | {spread(walls, ' s', 2)} | {max(rss) / 1024:.1f} MiB |")
os.unlink(one_frame)
say()

# --- the built-in player
p = subprocess.run([brawler, "--help"], capture_output=True, text=True)
if "--autoplay" in p.stdout:
    walls, frames = [], None
    for _ in range(runs):
        wall, _, stdout = timed([brawler, "--headless", "--battle", battle, "--autoplay"])
        walls.append(wall)
        frames = last_json(stdout).get("frames", frames)
    if frames:
        speeds = [frames / (w * 40) for w in walls]
        say(f"- mission {battle} played by the built-in player, whole process: {frames} frames, "
            f"{spread([w * 1000 for w in walls], ' ms', 1)}; **{statistics.median(speeds):.0f}x real time**")
    walls, rss, summary = [], [], {}
    for _ in range(campaign_runs):
        wall, kib, stdout = timed([brawler, "--headless", "--autoplay", "--campaign", "--seed", seed])
        walls.append(wall)
        rss.append(kib)
        summary = last_json(stdout)
    frames = summary.get("frames", 0)
    speeds = [frames / (w * 40) for w in walls]
    say(f"- the campaign, `brawler --headless --autoplay --campaign --seed {seed}`: {summary.get('campaign')}, "
        f"{summary.get('battles')} battles, {frames} frames, {spread(walls, ' s', 3)}; "
        f"**{statistics.median(speeds):.0f}x real time** (min {min(speeds):.0f}x, max {max(speeds):.0f}x); "
        f"peak RSS {max(rss) / 1024:.1f} MiB; most seen at once: {json.dumps(summary.get('peak', {}))}")
    say()

# --- windowed start-up against a bare SDL window, both stopped at their first frame shown
bare = os.path.join(build, "bench", "bare_window")
preload = os.path.join(build, "bench", "libfirst_present.so")
if os.environ.get("DISPLAY") and os.path.exists(bare) and os.path.exists(preload):
    stamp = tempfile.mktemp()
    user = tempfile.mkdtemp()
    env = dict(os.environ, LD_PRELOAD=preload, FIRST_PRESENT_FILE=stamp)
    game_cmd = [brawler, "--user-dir", user]
    times = {"game": [], "bare": []}
    for _ in range(runs):
        for key, cmd in (("game", game_cmd), ("bare", [bare])):
            if os.path.exists(stamp):
                os.unlink(stamp)
            start = time.monotonic()
            subprocess.run(cmd, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            times[key].append((float(open(stamp).read()) - start) * 1000)
    shutil.rmtree(user, ignore_errors=True)
    g, b = (statistics.median(times[k]) for k in ("game", "bare"))
    say("Windowed start-up, process start to the first frame presented (a preloaded `SDL_RenderPresent` stops"
        " each at its first frame), the game and `bench/bare_window` (the same window and renderer, one cleared"
        " frame) run by turns:")
    say()
    say(f"- `brawler`: {spread(times['game'], ' ms', 1)}")
    say(f"- bare SDL window: {spread(times['bare'], ' ms', 1)}")
    say(f"- game / bare: **{g / b:.2f}**")
else:
    say("Windowed start-up: skipped (no display, or a build without the SDL backend).")
say()

# --- the browser build's files, when ./brawler.sh web has built them beside this build
import gzip
web = os.environ.get("WEB_DIR", os.path.join(root, "build-web"))
files = [f for f in ("brawler.wasm", "brawler.js", "brawler.data") if os.path.isfile(os.path.join(web, f))]
if files:
    say("## The browser build")
    say()
    say(f"Files of `{os.path.relpath(web, root) if web.startswith(root) else web}` as served, and gzipped at level 9:")
    say()
    say("| file | bytes | gzip -9 |")
    say("|---|---:|---:|")
    for f in files:
        data = open(os.path.join(web, f), "rb").read()
        say(f"| `{f}` | {len(data):,} | {len(gzip.compress(data, 9)):,} |")
    say()

if doc != "-":
    with open(doc, "w") as f:
        f.write("\n".join(lines) + "\n")
    print(f"wrote {doc}", file=sys.stderr)
EOF
