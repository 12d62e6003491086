#!/usr/bin/env python3
"""The menus by keyboard and controller, page by page through the driver's key and pad lines: where the
focus starts, where each move takes it, what a press and a back do; then the whole round from the title
to a battle's result and back, once by keys and once by pad buttons only."""
import json
import os
import subprocess
import sys
import tempfile

from driver_support import check, run

brawler = sys.argv[1]

# Each page: how to reach it (any lines), then steps of (line, what the focus must be on afterwards, or
# None to skip the check). "page" checks name what `dump page` must then hold.
TITLE_TO_ROSTER = ["key Return", "frames 45"]
UNLOCKED_ROSTER = TITLE_TO_ROSTER + ["key Return", "frames 5"]  # the first hero costs what a new profile has
TO_MAP = UNLOCKED_ROSTER + ["key Return", "frames 45"]  # the focus is on play once the hero is bought
PAGES = {
    "title": ([], [
        ("dump", "btn_first.png"),
        ("key Escape", "STAY"),        # asks first, on the safe answer
        ("key Left", "QUIT"),
        ("key Right", "STAY"),
        ("key Escape", "btn_first.png"),  # a second Escape keeps the game
        ("key Up", "close.png"),       # the exit, far to the side, is all there is above
        ("key Down", "options/btn_options.png"),  # the options gear, straight below the exit
        ("key Left", "btn_first.png"),
        ("key Right", "options/btn_options.png"),
        ("key Return", None),
        ("page", {"page": "OptionsPage"}),
        ("key Escape", "options/btn_options.png"),  # back on the title where it was
    ]),
    "options": (["key F1"], [
        ("dump", "BACK"),              # where a stray press changes nothing
        ("key Up", "BACK"),            # the first key only shows the focus
        ("key Up", "RESET CONTROLLER"),
        ("key Right", "L"),            # over to the bindings: Charge's key
        ("key Return", "press a key"),
        ("page", {"waitingKey": "charge"}),
        ("key Up", "L"),               # the awaited key, whatever it is: here one another control holds
        ("page", {"message": "Up is already Up's key", "waitingKey": None}),
        ("key Return", None),
        ("key H", "H"),
        ("page", {"message": "Charge: H"}),
        ("key Right", "RT"),           # Charge's controller input
        ("key Pad a", "press a button"),
        ("key Pad x", None),
        ("page", {"message": "x is already Skill 1's button"}),
        ("key Pad b", None),           # B backs out of the page
        ("page", {"page": "FirstPage"}),
    ]),
    "roster, hero locked": (TITLE_TO_ROSTER, [
        ("dump", "UNLOCK"),            # the play button hides while the hero is locked
        ("key Down", "choose_to_right.png"),
        ("key Right", "btn_free_coin.png"),
        ("key Left", "choose_to_right.png"),
        ("key Left", "choose_to_right.png"),  # the left arrow is off on the first hero
        ("key Up", "UNLOCK"),
        ("key Return", "UPGRADE"),     # bought: the same button now upgrades
    ]),
    "roster, hero unlocked": (UNLOCKED_ROSTER, [
        ("dump", "btn_mission_play_2.png"),  # the play button shows again and takes the focus
        ("key Right", "choose_to_right.png"),
        ("key Space", None),           # the carousel slides to the second hero, who is locked
        ("frames 60", "choose_to_right.png"),
        ("page", {"roleIndex": 2}),
        ("key Left", "choose_to_left.png"),  # over the hidden play button to the arrow now on
        ("key Return", None),
        ("frames 60", None),
        ("page", {"roleIndex": 1}),
    ]),
    "upgrade panel": (UNLOCKED_ROSTER + ["key Up", "key Return", "frames 30"], [
        ("dump", "UPGRADE"),
        ("key Up", "nobg_small_icon_1_5.png"),  # the items are reachable
        ("key Right", "nobg_small_icon_1_6.png"),
        ("key Left", "nobg_small_icon_1_5.png"),
        ("key Left", "nobg_small_icon_1_4.png"),
        ("key Return", None),
        ("page", {"detailIconIndex": 4, "isNowUpgradePage": True}),
        ("key Down", "UPGRADE"),
        ("key Escape", None),
        ("frames 20", None),
        ("page", {"isNowUpgradePage": False}),
    ]),
    "reward tip": (TITLE_TO_ROSTER + ["key Right", "key Right", "key Return", "frames 2"], [
        ("dump", "user_ui/btn_ok.png"),
        ("page", {"isHasAddBuyCoinTip": True}),
        ("key Up", "user_ui/btn_close_tip.png"),
        ("key Pad b", None),
        ("page", {"isHasAddBuyCoinTip": False}),
        ("dump", "btn_free_coin.png"),  # back where it was on the page
    ]),
    "map": (TO_MAP, [
        ("dump", "big_mission_point_1.png"),  # the furthest open stage of a new profile
        ("key Up", "btn_map_back.png"),  # the other stages are locked
        ("key Down", "big_mission_point_1.png"),
        ("key Return", "btn_mission_play.png"),
        ("key Left", "little_mission1_1.png"),  # the open mission is reachable, the locked ones not
        ("page", {"isAddSmallMissionUi": True}),
        ("key Escape", "big_mission_point_1.png"),
        ("page", {"isAddSmallMissionUi": False}),
        ("key Escape", None),
        ("frames 20", None),
        ("page", {"page": "RoleChoosePage"}),
    ]),
}


def focus_script(steps):
    lines = []
    for line, want in steps:
        if line == "page":
            lines.append("dump page")
            continue
        if line != "dump":
            lines.append(line.replace("key Pad ", "pad "))
        if want is not None:
            lines.append("dump focus")
    return lines


for name, (reach, steps) in PAGES.items():
    script = "\n".join(reach + focus_script(steps)) + "\n"
    dumps, _ = run(brawler, script)
    wanted = [(line, want) for line, want in steps if line == "page" or want is not None]
    check(len(dumps) == len(wanted), f"{name}: {len(dumps)} dumps for {len(wanted)} checks")
    for (line, want), got in zip(wanted, dumps):
        if line == "page":
            for k, v in want.items():
                check(got.get(k) == v, f"{name}: page {k} is {got.get(k)!r}, wanted {v!r}")
        else:
            check(got["on"] == want, f"{name}: after {line!r} the focus is on {got['on']!r}, wanted {want!r}")

# A press is a tap: the button sounds as under a finger.
(audio,), _ = run(brawler, "key Return\nframes 2\ndump audio\n")
check(any(c.get("file") == "sound/start_click.mp3" for c in audio["calls"]), "the start click sounds")

# A finger hides the highlight; the next key shows it again where it was, without moving it.
dumps, _ = run(brawler, "key Up\ndump focus\ntouch down 5 10 10\ntouch up 5 10 10\nframes 1\ndump focus\n"
               "key Right\ndump focus\n")
check([d["shown"] for d in dumps] == [True, False, True], f"shown, hidden, shown: {dumps}")
check(dumps[2]["on"] == dumps[0]["on"], "the key that brings the focus back does not move it")

# The round trip: title, roster, upgrade panel, map, mission, battle, its result, back to the roster;
# once with keys, once with the controller's buttons. Each row: its lines, then the scope they start in.
ROUND = [("key Return", "frames 45", "FirstPage"),            # title: START
         ("key Return", "frames 5", "RoleChoosePage"),        # roster: UNLOCK the first hero
         ("key Up", "key Return", "frames 30", "RoleChoosePage"),  # up to UPGRADE: the panel
         ("key Return", "frames 5", "role_upgrade_banner_bg.png"),  # buy (no coins left: nothing)
         ("key Escape", "frames 20", "role_upgrade_banner_bg.png"),  # close the panel
         ("key Down", "key Left", "key Return", "frames 45", "RoleChoosePage"),  # over to play: the map
         ("key Return", "frames 2", "MissionChoosePage"),     # the open stage: its mission panel
         ("key Return", "frames 45", "choose_level_little_bg.png"),  # play: the battle
         ("frames 1200", None),                               # the hero stands still and loses
         ("key Escape", "frames 45", "result_loose.png"),     # the defeat panel's way back: the roster
         ("frames 1", "RoleChoosePage")]
PAD = {"key Return": "pad a", "key Escape": "pad b", "key Down": "pad dpdown", "key Up": "pad dpup",
       "key Left": "pad dpleft"}
for kind, swap in [("keys", {}), ("pad", PAD)]:
    lines, scopes = [], []
    for *steps, scope in ROUND:
        if scope is not None:
            lines.append("dump focus")  # the scope the steps start in
            scopes.append(scope)
        lines += [swap.get(line, line) for line in steps]
    dumps, _ = run(brawler, "\n".join(lines) + "\n")
    got = [d["scope"] for d in dumps]
    check(got == scopes, f"{kind}: the round went through {got}, wanted {scopes}")

# A recording keeps the keys, not the taps they make, and its replay presses the same buttons again: it
# ends on the same state (the battle, after the map and the roster's upgrade panel).
with tempfile.TemporaryDirectory() as tmp:
    recording = os.path.join(tmp, "menus.replay")
    keys = ["key Return", "frames 45", "key Return", "frames 5", "key Up", "key Return", "frames 30",
            "pad dpup", "pad a", "frames 3", "pad b", "frames 20", "key Down", "key Left", "key Return",
            "frames 45", "key Return", "frames 3", "key Return", "frames 60", "dump focus"]
    focus = run(brawler, "\n".join(keys) + "\n", "--record", recording)[0][0]
    check(focus["scope"] is None, f"the run ends in the battle: {focus}")
    events = [line.split()[1] for line in open(recording) if line[:1].isdigit()]
    check(events and set(events) == {"key"}, f"only keys are recorded: {sorted(set(events))}")
    p = subprocess.run([brawler, "--headless", "--replay", recording], capture_output=True, text=True, timeout=120)
    summary = json.loads(p.stdout.splitlines()[-1])
    check(p.returncode == 0 and summary["match"] is True, f"the replay plays the same: {summary}")

# --help names the menu keys and buttons, from the table the focus reads.
helptext = subprocess.run([brawler, "--help"], capture_output=True, text=True, timeout=30).stdout
for action, wanted in [("move the focus", ("Up", "dpup")), ("press it", ("Return", "; a")),
                       ("back, close", ("Escape", "; b"))]:
    line = next((ln for ln in helptext.splitlines() if ln.strip().startswith(action)), "")
    check(all(w in line for w in wanted), f"--help: {action!r} names {wanted}: {line!r}")

# Bad pad lines stop the run with a reason.
for script in ("pad\n", "pad dpad_up\n", "pad a b\n"):
    _, err = run(brawler, script, expect_rc=2)
    check("line 1: usage: pad BUTTON" in err, f"{script!r}: {err!r}")
print("ok")
