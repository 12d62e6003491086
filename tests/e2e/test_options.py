#!/usr/bin/env python3
"""The options page end to end, headless: opened from the title with the gear or F1, attack
rebound to another key and the shake turned off, a key in use refused, all of it kept in the
profile file after a restart and shown by `dump options`; a battle recorded with "Gentle enemies" on, set before and during the run, replays to its hash."""
import json
import os
import subprocess
import sys
import tempfile

from driver_support import check, run
from replay_scripts import battle


def summary(stdout):
    lines = [json.loads(line) for line in stdout.splitlines() if line.startswith('{"replay"')]
    check(lines, f"a summary line in {stdout!r}")
    return lines[-1]


def main(brawler):
    with tempfile.TemporaryDirectory() as tmp:
        profile = os.path.join(tmp, "profile.db")
        (defaults,), _ = run(brawler, "dump options\n")
        check(defaults["keys"]["attack"] == ["J"] and defaults["screenShake"] and not defaults["gentleEnemies"],
              f"the defaults: {defaults}")
        check(set(defaults["keys"]) == set(defaults["pad"]) and len(defaults["keys"]) == 12,
              "every control has a key and a controller input")

        script = ("tap options/btn_options.png\ndump page\n"
                  "tap J\nkey K\ndump page\n"  # K is Guard's: refused
                  "tap J\nkey H\n"
                  "tap SCREEN SHAKE: ON\ntap BACK\ndump page\ndump options\n")
        (opened, refused, back, chosen), _ = run(brawler, script, "--profile", profile)
        check(opened["page"] == "OptionsPage" and opened["open"], f"the gear opens the page: {opened}")
        check(refused["message"] == "K is already Guard's key", f"a key in use is refused: {refused}")
        check(back["page"] == "FirstPage", f"BACK returns to the title: {back}")
        check(chosen["keys"]["attack"] == ["H"] and not chosen["screenShake"], f"the choices: {chosen}")

        (after,), _ = run(brawler, "dump options\n", "--profile", profile)
        check(after == chosen, f"kept after a restart: {after} vs {chosen}")

        # F1 opens the page too; the volumes are kept like the rest.
        (page, music), _ = run(brawler, "key F1\ndump page\ntap MUSIC -\ndump options\n", "--profile", profile)
        check(page["page"] == "OptionsPage", f"F1 opens the page: {page}")
        (kept,), _ = run(brawler, "dump options\n", "--profile", profile)
        check(music["musicVolume"] == 90 and kept == music, f"the music volume is kept: {kept}")

        # Assist on from the profile, and switched off and on again in the middle of a battle.
        gentle = os.path.join(tmp, "gentle.db")
        run(brawler, "key F1\ntap GENTLE ENEMIES: OFF\nkey F1\n", "--profile", gentle)
        rec = os.path.join(tmp, "gentle.replay")
        lines = (battle(1).splitlines() + ["key F1", "tap GENTLE ENEMIES: ON", "tap GENTLE ENEMIES: OFF", "key F1",
                                           "tap RESUME"] + battle(1).splitlines())
        p = subprocess.run([brawler, "--headless", "--script", "-", "--battle", "1:1:1", "--seed", "5",
                            "--profile", gentle, "--record", rec], input="\n".join(lines) + "\n",
                           capture_output=True, text=True, timeout=120)
        check(p.returncode == 0, f"the recording run: exit {p.returncode}: {p.stderr}")
        made = summary(p.stdout)
        with open(rec) as f:
            text = f.read()
        check("store bool options.gentleEnemies true" in text, "the recording starts with the assist on")
        for _ in range(2):
            r = subprocess.run([brawler, "--headless", "--replay", rec], capture_output=True, text=True,
                               timeout=120)
            played = summary(r.stdout)
            check(r.returncode == 0 and played["match"] and played["hash"] == made["hash"],
                  f"the replay matches: exit {r.returncode}, {played} vs {made}: {r.stderr}")
    print("ok")


if __name__ == "__main__":
    main(sys.argv[1])
