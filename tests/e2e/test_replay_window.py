"""A headless recording played in the real window (under Xvfb) while the window records it again: both
end in the recorded state, the second file replays headless to the same hash, and the user's profile is
never opened. With --live, the built-in player's touches recorded in the window instead, so ctest runs the
two side by side. Skipped (77) without xvfb-run or the window backend."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from driver_support import check
from replay_scripts import battle


def summaries(stdout):
    return {j["replay"]: j for j in (json.loads(line) for line in stdout.splitlines() if line.startswith('{"replay"'))}


def events(path):
    with open(path) as f:
        return [line for line in f.read().splitlines() if line[:1].isdigit()]


def skip_without_window(p):
    if "without the window backend" in p.stderr or "cannot open a window" in p.stderr or \
            "cannot start SDL" in p.stderr:
        print("skipped: no window here: " + p.stderr.strip().splitlines()[-1])
        sys.exit(77)


def recorded_replay(brawler):
    with tempfile.TemporaryDirectory() as tmp:
        first, second, user = (os.path.join(tmp, n) for n in ("first.replay", "second.replay", "user"))
        p = subprocess.run([brawler, "--headless", "--script", "-", "--battle", "1:1:2", "--record", first],
                           input=battle(1), capture_output=True, text=True, timeout=120)
        check(p.returncode == 0, f"the headless recording: exit {p.returncode}: {p.stderr}")
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "data"))
        # Unpaced: the window steps and draws every frame without waiting for the frame clock.
        p = subprocess.run(["xvfb-run", "-a", brawler, "--unpaced", "--replay", first, "--record", second,
                            "--user-dir", user],
                           capture_output=True, text=True, timeout=300, env=env)
        skip_without_window(p)
        check(p.returncode == 0, f"the window replay: exit {p.returncode}: {p.stderr}")
        got = summaries(p.stdout)
        check(first in got and second in got, f"a summary for each file: {p.stdout!r}")
        check(got[first]["match"], f"the window ends in the recorded state: {got[first]}")
        check(got[second]["hash"] == got[first]["hash"], f"the window's recording ends alike: {got}")
        check(events(second) == events(first), "the window recorded the same events")
        check(not os.path.exists(os.path.join(user, "profile.db")), "the replay left the user's profile alone")

        p = subprocess.run([brawler, "--headless", "--replay", second], capture_output=True, text=True, timeout=120)
        again = summaries(p.stdout).get(second, {})
        check(p.returncode == 0 and again.get("hash") == got[first]["hash"],
              f"the window's recording replays headless: exit {p.returncode}, {again}, {p.stderr}")
    print(f"ok: {again['frames']} frames, hash {again['hash']}")


def live_input(brawler):
    # Live input in the window, from the built-in player's fingers this time (the attract
    # mode, through the menus into a battle): recorded there, replayed headless.
    with tempfile.TemporaryDirectory() as tmp:
        user = os.path.join(tmp, "user")
        env = dict(os.environ, XDG_DATA_HOME=os.path.join(tmp, "data"))
        live = os.path.join(tmp, "live.replay")
        p = subprocess.run(["xvfb-run", "-a", brawler, "--unpaced", "--autoplay", "--mute", "--max-frames", "900",
                            "--record", live, "--user-dir", user], capture_output=True, text=True, timeout=300,
                           env=env)
        skip_without_window(p)
        check(p.returncode == 0, f"the window's autoplay recording: exit {p.returncode}: {p.stderr}")
        recorded = summaries(p.stdout).get(live, {})
        check(len(events(live)) > 50, f"the player's touches were recorded: {len(events(live))} events")
        p = subprocess.run([brawler, "--headless", "--replay", live], capture_output=True, text=True, timeout=120)
        replayed = summaries(p.stdout).get(live, {})
        check(p.returncode == 0 and replayed.get("hash") == recorded.get("hash"),
              f"the live window run replays headless: exit {p.returncode}, {recorded} vs {replayed}, {p.stderr}")
        check(not os.path.exists(os.path.join(user, "profile.db")), "the live run left the user's profile alone")
    print(f"ok: live run {replayed['frames']} frames")


def main(brawler, part):
    if not shutil.which("xvfb-run"):
        print("skipped: no xvfb-run")
        sys.exit(77)
    (live_input if part == ["--live"] else recorded_replay)(brawler)


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2:])
