#!/usr/bin/env python3
"""Pictures of every page and panel, taken through the headless driver, into docs/images.

    tools/screenshots.py [BRAWLER] [--size WxH] [--out DIR]

BRAWLER defaults to build/brawler. Each page is reached as a player reaches it, by taps on
what the screen shows, from a fresh profile in memory (or, where a page needs progress, a
profile file the run before it left). The advert the game lays over the roster needs a host
that shows none, which only the window has, so it has no picture here.
"""
import argparse
import concurrent.futures
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Title to roster; the fresh profile's first hero is locked, and its price is what it holds.
ROSTER = "tap btn_first.png\nframes 60\n"
UNLOCKED = ROSTER + "tap UNLOCK\nframes 5\n"
MAP = UNLOCKED + "tap btn_mission_play_2.png\nframes 50\n"
BATTLE = "frames 20\n"
# Walking into the first wave and punching on: the counter shows the chain of hits.
FIGHT = (BATTLE + "touch down 5 144 160\ntouch move 5 200 160\nframes 30\ntouch up 5 200 160\n" +
         "tap atk_btn.png\nframes 3\n" * 18)

# name, script, flags; None for a run the built-in player ends.
PAGES = [
    ("title", "frames 2\n", []),
    ("options", "frames 2\ntap options/btn_options.png\nframes 2\n", []),
    ("roster", ROSTER, []),
    ("roster-unlocked", UNLOCKED, []),
    ("reward-tip", UNLOCKED + "tap btn_free_coin.png\nframes 5\n", []),
    ("upgrade-panel", UNLOCKED + "tap UPGRADE\nframes 40\n", []),
    ("map", MAP, []),
    ("mission-panel", MAP + "tap big_mission_point_1.png\nframes 20\n", []),
    ("battle", FIGHT, ["--battle", "1:1:1"]),
    ("pause", BATTLE + "tap pasuebtn.png\nframes 2\n", ["--battle", "1:1:1"]),
    ("pause-sound-on", BATTLE + "tap pasuebtn.png\nframes 2\ntap SOUND OFF\nframes 2\n", ["--battle", "1:1:1"]),
    ("defeat", "frames 3000\n", ["--battle", "1:1:1"]),
    ("debug-boxes", "debug boxes on\nframes 60\ntap atk_btn.png\nframes 3\n", ["--battle", "1:1:1"]),
]


def take(brawler, shot, size, script, flags):
    cmd = [brawler, "--headless", "--size", size, "--screenshot", shot, *flags]
    if script is not None:
        cmd += ["--script", "-"]
    p = subprocess.run(cmd, input=script or "", capture_output=True, text=True, timeout=300)
    # The built-in player exits 1 when its frame budget runs out; the picture is still its last frame.
    if p.returncode not in (0, 1) or not os.path.exists(shot):
        sys.exit(f"{os.path.basename(shot)}: exit {p.returncode}\n{p.stderr}")
    return [shot]


def results(brawler, out, size):
    # The result panels come where the built-in player ends a battle it has won. The first win
    # opens mission 2, and a profile with a second mission open is asked for a rating.
    with tempfile.TemporaryDirectory() as d:
        profile = os.path.join(d, "profile.db")
        won = ["--autoplay", "--profile", profile]
        return (take(brawler, os.path.join(out, "victory.png"), size, None, ["--battle", "1:1:2", *won]) +
                take(brawler, os.path.join(out, "rating-prompt.png"), size, None, ["--battle", "1:2:2", *won]))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("brawler", nargs="?", default=os.path.join(ROOT, "build", "brawler"))
    parser.add_argument("--size", default="960x640")
    parser.add_argument("--out", default=os.path.join(ROOT, "docs", "images"))
    args = parser.parse_args()
    os.makedirs(args.out, exist_ok=True)
    # Every run starts from a profile of its own, so they run side by side; the two result
    # panels share one and run in order.
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        runs = [pool.submit(results, args.brawler, args.out, args.size)]
        runs += [pool.submit(take, args.brawler, os.path.join(args.out, f"{name}.png"), args.size, script, flags)
                 for name, script, flags in PAGES]
        for run in runs[1:] + runs[:1]:
            print("\n".join(run.result()))


if __name__ == "__main__":
    main()
