"""Every crash comes with its replay. A run that dies of a fatal signal (the test aid --crash-after) leaves a
report folder with run.replay, log.txt and about.txt, and the replay plays headless to the crash's last frame
(match null, exit 0) with the same input the file recorder writes; F9 writes a report and the game goes on.
Headless with --crash-reports; with --window, the real window under Xvfb instead (skipped, 77, without
xvfb-run or a window), so ctest runs the two side by side."""
import glob
import json
import os
import shutil
import signal
import subprocess
import sys
import tempfile

from driver_support import check
from replay_scripts import battle


def summary(stdout):
    lines = [json.loads(line) for line in stdout.splitlines() if line.startswith('{"replay"')]
    check(lines, f"a summary line in {stdout!r}")
    return lines[-1]


def events(path):
    with open(path) as f:
        return [line for line in f.read().splitlines() if line[:1].isdigit()]


def reports(user):
    return sorted(glob.glob(os.path.join(user, "reports", "report-*")))


def check_report(brawler, folder, frames, reason):
    for name in ("run.replay", "log.txt", "about.txt"):
        check(os.path.isfile(os.path.join(folder, name)), f"{name} in {folder}: {os.listdir(folder)}")
    check(folder.endswith(f"-{frames}"), f"the folder is named after its frame {frames}: {folder}")
    about = open(os.path.join(folder, "about.txt")).read()
    check(about.startswith("brawler ") and "build: " in about and f"reason: {reason}" in about, about)
    replay = os.path.join(folder, "run.replay")
    check(open(replay).read().splitlines()[-1] == f"end {frames} unknown", f"the end line of {replay}")
    p = subprocess.run([brawler, "--headless", "--replay", replay], capture_output=True, text=True, timeout=120)
    played = summary(p.stdout)
    check(p.returncode == 0 and played["frames"] == frames and played["match"] is None
          and played["expected"] is None, f"the report replays to frame {frames}: exit {p.returncode}, {played}, "
          f"{p.stderr}")
    return replay


def headless(brawler, tmp):
    script = battle(2)
    full = os.path.join(tmp, "full.replay")
    p = subprocess.run([brawler, "--headless", "--script", "-", "--battle", "1:1:1", "--record", full],
                       input=script, capture_output=True, text=True, timeout=120)
    check(p.returncode == 0, f"the whole recording: exit {p.returncode}: {p.stderr}")

    user = os.path.join(tmp, "headless")
    p = subprocess.run([brawler, "--headless", "--script", "-", "--battle", "1:1:1", "--crash-reports",
                        "--crash-after", "300", "--user-dir", user], input=script, capture_output=True, text=True,
                       timeout=120)
    check(p.returncode == -signal.SIGSEGV, f"the run dies of SIGSEGV: exit {p.returncode}: {p.stderr}")
    found = reports(user)
    check(len(found) == 1, f"one report: {found}")
    check(found[0] in p.stderr, f"the report's path on standard error: {p.stderr!r}")
    check(f"crash: SIGSEGV at frame 300; report in {found[0]}" in open(os.path.join(found[0], "log.txt")).read(),
          "the crash is the log's last line")
    replay = check_report(brawler, found[0], 300, "SIGSEGV")
    kept = events(replay)
    whole = [line for line in events(full) if int(line.split()[0]) < 300]
    check(len(kept) > 20 and kept == whole, f"the report holds the input of the first 300 frames, as --record does: "
          f"{len(kept)} vs {len(whole)} events")

    # F9 on demand, twice: the script runs on to its end.
    user = os.path.join(tmp, "f9")
    p = subprocess.run([brawler, "--headless", "--script", "-", "--battle", "1:1:1", "--crash-reports",
                        "--user-dir", user], input="frames 50\nkey F9\nframes 20\nkey F9\nframes 5\ndump battle\n",
                       capture_output=True, text=True, timeout=120)
    check(p.returncode == 0 and '"enegy_NewRole"' in p.stdout, f"the game goes on after F9: exit {p.returncode}: "
          f"{p.stderr}")
    found = reports(user)
    check(len(found) == 2, f"a report for each F9: {found}")
    probe = subprocess.run([brawler, "--headless", "--script", "-"], input=f"screenshot {tmp}/probe.png\n",
                           capture_output=True, text=True, timeout=60)
    pictures = probe.returncode == 0  # a build without the SDL backend draws no pictures
    for folder, frames in zip(found, (50, 71)):
        check_report(brawler, folder, frames, "on request (F9)")
        check(os.path.isfile(os.path.join(folder, "screenshot.png")) == pictures, f"a picture in {folder}")

    for bad in ("x", "-1", ""):
        p = subprocess.run([brawler, "--headless", "--script", "-", "--crash-after", bad], input="",
                           capture_output=True, text=True, timeout=60)
        check(p.returncode == 64 and "--crash-after needs a number" in p.stderr, f"--crash-after {bad!r}: {p.stderr}")

    # Without a crash or F9, and without the flag, no report is written.
    user = os.path.join(tmp, "quiet")
    p = subprocess.run([brawler, "--headless", "--script", "-", "--battle", "1:1:1", "--user-dir", user],
                       input="frames 30\nkey F9\n", capture_output=True, text=True, timeout=120)
    check(p.returncode == 0 and not os.path.exists(os.path.join(user, "reports")), "a plain run writes no report")


def window(brawler, tmp):
    if not shutil.which("xvfb-run"):
        print("window runs skipped: no xvfb-run")
        sys.exit(77)
    user = os.path.join(tmp, "window")
    env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "data"))
    # The built-in player's fingers give the window live input to keep; unpaced, the 900
    # frames go as fast as the window draws them.
    p = subprocess.run(["xvfb-run", "-a", brawler, "--unpaced", "--autoplay", "--mute", "--crash-after", "900",
                        "--user-dir", user], capture_output=True, text=True, timeout=300, env=env)
    if "without the window backend" in p.stderr or "cannot open a window" in p.stderr or \
            "cannot start SDL" in p.stderr:
        print("window runs skipped: " + p.stderr.strip().splitlines()[-1])
        sys.exit(77)
    # xvfb-run reports the program's death as 128 + the signal.
    check(p.returncode in (-signal.SIGSEGV, 128 + signal.SIGSEGV), f"the window dies of SIGSEGV: exit "
          f"{p.returncode}: {p.stderr}")
    found = reports(user)
    check(len(found) == 1 and found[0] in p.stderr, f"one report, named on standard error: {found}, {p.stderr!r}")
    replay = check_report(brawler, found[0], 900, "SIGSEGV")
    check(len(events(replay)) > 50, f"the player's touches are in the report: {len(events(replay))} events")


def main(brawler, part):
    with tempfile.TemporaryDirectory() as tmp:
        if part == ["--window"]:
            window(brawler, tmp)
        else:
            headless(brawler, tmp)
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
