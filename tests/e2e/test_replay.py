"""Recordings and replays, headless: a scripted battle recorded and played back ends in the same state;
an edited file ends elsewhere (exit 1); a damaged, unfinished or newer file is refused with its line (exit 2)."""
import json
import os
import subprocess
import sys
import tempfile

from driver_support import check
from replay_scripts import battle


def summary(stdout):
    lines = [json.loads(line) for line in stdout.splitlines() if line.startswith('{"replay"')]
    check(lines, f"a summary line in {stdout!r}")
    return lines[-1]


def replay(brawler, path):
    p = subprocess.run([brawler, "--headless", "--replay", path], capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


def main(brawler):
    with tempfile.TemporaryDirectory() as tmp:
        rec = os.path.join(tmp, "battle.replay")
        p = subprocess.run([brawler, "--headless", "--script", "-", "--battle", "1:1:1", "--seed", "5",
                            "--record", rec], input=battle(2), capture_output=True, text=True, timeout=120)
        check(p.returncode == 0, f"the recording run: exit {p.returncode}: {p.stderr}")
        made = summary(p.stdout)
        check(made["match"] and made["hash"] == made["expected"] and made["frames"] > 400, f"the recording: {made}")

        # Played back twice: the same frames and state each time.
        for _ in range(2):
            rc, out, err = replay(brawler, rec)
            played = summary(out)
            check(rc == 0 and played["match"], f"the replay matches: exit {rc}, {played}, {err}")
            check(played["frames"] == made["frames"] and played["hash"] == made["hash"], f"{played} vs {made}")

        with open(rec) as f:
            lines = f.read().splitlines()

        def write(name, new_lines):
            path = os.path.join(tmp, name)
            with open(path, "w") as f:
                f.write("\n".join(new_lines) + "\n")
            return path

        # One joystick push elsewhere: the hero walks another way, so the battle ends elsewhere.
        at = next(i for i, line in enumerate(lines) if " touch move " in line)
        words = lines[at].split()
        words[-2] = str(float(words[-2]) - 120)
        edited = write("edited.replay", lines[:at] + [" ".join(words)] + lines[at + 1:])
        rc, out, err = replay(brawler, edited)
        played = summary(out)
        check(rc == 1 and not played["match"] and played["hash"] != made["hash"],
              f"an edited touch changes the end: exit {rc}, {played}")
        check("does not match" in err and edited in err, f"the mismatch is explained: {err!r}")

        bad_touch = next(i for i, line in enumerate(lines) if " touch " in line)
        refused = [
            ("damaged.replay", lines[:bad_touch] + ["12 touch down 7 here 160"] + lines[bad_touch + 1:],
             f":{bad_touch + 1}: usage: FRAME touch"),
            ("unfinished.replay", lines[:-1], "ends without its end line"),
            ("newer.replay", ["input-replay 99"] + lines[1:], ":1: version 99 is newer"),
            ("empty.replay", [], ":1: not a replay file"),
        ]
        for name, content, want in refused:
            path = write(name, content)
            rc, out, err = replay(brawler, path)
            check(rc == 2 and out == "", f"{name} is refused with exit 2: exit {rc}, {out!r}")
            check(len(err.strip().splitlines()) == 1 and path in err and want in err,
                  f"{name}: one line naming the file and place: {err!r}")
        rc, out, err = replay(brawler, os.path.join(tmp, "missing.replay"))
        check(rc == 2 and "missing.replay: cannot read the file" in err, f"a missing file: exit {rc}, {err!r}")
    print(f"ok: {made['frames']} frames, hash {made['hash']}")


if __name__ == "__main__":
    main(sys.argv[1])
