"""Every resource the game asks for exists: every page so far, every hero in battle
with every control pressed, and every animation in the viewer."""
import sys
import tempfile

from driver_support import check, run, walk

brawler = sys.argv[1]

# The whole loop a new player walks: title (its quit question and its options page), roster
# (unlock, start), map (stage, mission, play), battle.
pages = ("key Escape\ntap STAY\ntap options/btn_options.png\nframes 2\ntap J\nkey H\ntap BACK\nframes 2\n"
         "tap btn_first.png\nframes 40\ntap UNLOCK\nframes 2\ntap btn_mission_play_2.png\nframes 45\n"
         "tap big_mission_point_1.png\nframes 5\ntap little_mission1_1.png\nframes 2\n"
         "tap btn_mission_play.png\nframes 45\ndump missing\ndump battle\n")
(missing, battle), _ = run(brawler, pages)
check(missing == [], f"title, quit question, options, roster, map and battle: {missing}")
check(battle["hero"]["roleTypeIndex"] == 1 and battle["needKillEnemyNumber"] == 9, "the battle of 1-1 runs")

controls = ["atk_btn.png", "btn_skill_6.png", "btn_skill_2.png", "btn_skill_5.png", "btn_skill_3.png",
            "btn_skill_4.png", "btn_skill_1.png"]
for hero in (1, 2, 3):
    # Press each action by its picture (hero 2 and 3 have their own skill pictures).
    pictures = {1: controls,
                2: ["atk_btn.png", "btn_skill_6.png", "btn_skill_2_role_2.png", "btn_skill_3_role_3.png",
                    "btn_skill_3.png", "btn_skill_4.png", "btn_skill_1_role_2.png"],
                3: ["atk_btn.png", "btn_skill_6.png", "btn_skill_2_role_3.png", "btn_skill_3_role_3.png",
                    "btn_skill_3.png", "btn_skill_4.png", "btn_skill_1_role_3.png"]}[hero]
    script = "frames 2\ntouch down 1 144 160\ntouch move 1 400 170\nframes 40\ntouch up 1 400 170\nframes 2\n"
    for name in pictures:
        script += f"tap {name}\nframes 120\n"
    script += "dump missing\ndump battle\n"
    (missing, battle), _ = run(brawler, script, "--battle", f"1:1:{hero}")
    check(missing == [], f"hero {hero} battle: {missing}")
    check(battle["hero"]["roleTypeIndex"] == hero, "the chosen hero fights")

viewer = "".join("key %d\n" % h + "key Right\nframes 3\n" * 18 for h in (1, 2, 3)) + "dump missing\n"
(missing,), _ = run(brawler, viewer, "--viewer")
check(missing == [], f"viewer: {missing}")

# A bad battle choice is a usage error.
run(brawler, "", "--battle", "7:1:1", expect_rc=64)

# A folder without the pack still runs, but says why nothing is drawn; the real one says nothing.
with tempfile.TemporaryDirectory() as empty:
    (missing,), err = run(brawler, "frames 2\ndump missing\n", "--res", empty)
    check(f"no res folder in {empty}" in err, f"a folder without the pack is named: {err!r}")
    check("picture:btn_first.png" in missing, f"the title's pictures are missing: {missing}")
_, err = run(brawler, "frames 2\n")
check("no res folder" not in err, f"the build's own pack is found: {err!r}")
print("ok")
