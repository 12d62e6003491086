"""Starting the game as a desktop user does: with no display it stops at once and says to use
--headless, unless a video driver was asked for; --help lists the keys of a battle; a --size
below the smallest window is refused. The window cases are skipped (77) in a build without the
window backend."""
import os
import subprocess
import sys
import tempfile
import time

from driver_support import check


def start(brawler, env, *flags):
    began = time.monotonic()
    p = subprocess.run([brawler, *flags], capture_output=True, text=True, timeout=60, env=env)
    return p, time.monotonic() - began


def main(brawler):
    p = subprocess.run([brawler, "--help"], capture_output=True, text=True, timeout=30)
    check(p.returncode == 0, f"--help: exit {p.returncode}")
    lines = p.stdout.splitlines()
    # The Controls table of the README, an independent account of the bindings.
    for control, key, pad in (("attack", "J", "a"), ("walk left", "Left", "dpleft"), ("walk up", "W", "dpup"),
                              ("skill 4", "P", "rightshoulder"), ("guard", "K", "leftshoulder"),
                              ("charge", "L", "righttrigger"), ("pause", "Escape", "start")):
        line = next((ln for ln in lines if ln.strip().startswith(control + " ")), None)
        check(line is not None, f"--help names the control '{control}':\n{p.stdout}")
        keys, _, pads = line.strip()[len(control):].partition(";")
        check(key in [k.strip() for k in keys.split(",")], f"'{control}' lists the key {key}: {line}")
        check(pad in [k.strip() for k in pads.split(",")], f"'{control}' lists the button {pad}: {line}")
    check(any("F12" in ln and "screenshot" in ln for ln in lines), "--help names F12")

    for size in ("400x300", "960x200"):
        p = subprocess.run([brawler, "--size", size], capture_output=True, text=True, timeout=30)
        check(p.returncode == 64, f"--size {size}: exit {p.returncode}")
        check("smallest window" in p.stderr and "480x320" in p.stderr, f"--size {size} says why: {p.stderr}")

    with tempfile.TemporaryDirectory() as tmp:
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER")}
        env["XDG_DATA_HOME"] = os.path.join(tmp, "data")
        env["XDG_RUNTIME_DIR"] = tmp
        p, took = start(brawler, env, "--mute")
        if "without the window backend" in p.stderr:
            print("skipped: built without the window backend")
            sys.exit(77)
        check(p.returncode != 0, f"no display: exit {p.returncode}, stderr {p.stderr}")
        check("--headless" in p.stderr, f"no display: the message suggests --headless: {p.stderr}")
        check(took < 10, f"no display: gave up after {took:.1f} s")

        # A driver the user asked for is used, even one that shows nothing.
        env["SDL_VIDEODRIVER"] = "offscreen"
        env["SDL_AUDIODRIVER"] = "dummy"
        p, _ = start(brawler, env, "--mute", "--max-frames", "10", "--user-dir", os.path.join(tmp, "user"))
        check(p.returncode == 0, f"SDL_VIDEODRIVER=offscreen: exit {p.returncode}, stderr {p.stderr}")


if __name__ == "__main__":
    main(sys.argv[1])
