"""The title page through the driver: layout on a wide screen, the start tap, bad lines."""
import sys

from driver_support import check, find, run

brawler = sys.argv[1]

# Wide screen: the buttons follow the visible width, not the design width.
(scene,), _ = run(brawler, "dump scene\n", "--size", "1136x640")
page = find(scene, type="FirstPage")
check(len(page) == 1, "one title page")
bg = find(scene, file="firstbg.jpg")[0]
start = find(scene, file="btn_first.png", type="Button")[0]
close = find(scene, file="close.png", type="Button")[0]
check((bg["x"], bg["y"]) == (568, 320), f"background centred: {bg['x']},{bg['y']}")
check((start["x"], start["y"]) == (568, 64), f"start at 0.5 W, 0.1 H: {start['x']},{start['y']}")
check(abs(close["x"] - 1022.4) < 0.01 and abs(close["y"] - 576) < 0.01, "exit at 0.9 W, 0.9 H")
check(close["scale"] == [1.2, 1.2] or abs(close["scale"][0] - 1.2) < 1e-6, "exit scaled 1.2")
check(start["size"][0] > 0 and bg["size"][0] > 0, "real pictures, not placeholders")

# A tap on start wipes to the next page; the click is played, the music stopped.
dumps, _ = run(brawler, "tap btn_first.png\nframes 40\ndump scene\ndump audio\ndump missing\n")
scene, audio, missing = dumps
check(find(scene, type="FirstPage") == [], "title page gone after the wipe")
check(len(find(scene, type="RoleChoosePage")) == 1, "the roster page runs")
ops = [(c["op"], c.get("file")) for c in audio["calls"]]
check(ops[:2] == [("playEffect", "sound/start_click.mp3"), ("stopMusic", None)] or
      ops[:2] == [("playEffect", "sound/start_click.mp3"), ("stopMusic", "")], f"click then stop music: {ops}")
check(missing == [], f"no missing resources: {missing}")

# Exit ends the run; later lines are not executed.
dumps, _ = run(brawler, "tap close.png\ndump scene\n")
check(dumps == [], "nothing runs after the game ended")

# Bad lines stop the run with their number and a reason.
for script, needle in [("frames 2\nframes x\n", "line 2: usage: frames N"),
                       ("\n# comment\nbogus\n", "line 3: unknown command 'bogus'"),
                       ("tap nothing-here.png\n", "line 1: no visible node named 'nothing-here.png'"),
                       ("touch press 1 2 3\n", "line 1: usage: touch"),
                       ("dump nonsense\n", "line 1: unknown dump 'nonsense'"),
                       ("release btn_first.png\n", "line 1: 'btn_first.png' is not held")]:
    _, err = run(brawler, script, expect_rc=2)
    check(needle in err, f"{needle!r} in {err!r}")
print("ok")
