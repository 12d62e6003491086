"""Battles end the way a player sees them: pause and resume, losing, retrying, and
leaving to the roster, all through the driver."""
import sys

from driver_support import check, find, run

brawler = sys.argv[1]

# Pause halts the loop; resume restarts it; the pause button is ignored while paused.
dumps, _ = run(brawler, "frames 5\ntap pasuebtn.png\ndump battle\nframes 20\ndump battle\ntap pasuebtn.png\n"
                        "dump scene\ntap RESUME\nframes 20\ndump battle\n", "--battle", "1:1:1")
paused, still, scene, resumed = dumps
check(paused["result"] == "paused" and still["comboNewNumberCount"] == paused["comboNewNumberCount"],
      "the loop stops while paused")
check(len(find(scene, file="result_pasue.png")) == 1, "one pause panel, even after a second press")
check(not resumed["isGameNewPasue"] and resumed["comboNewNumberCount"] > paused["comboNewNumberCount"],
      "resume restarts the loop")

# Standing still, the hero is beaten: the defeat panel, the loop stopped for good.
dumps, _ = run(brawler, "frames 3000\ndump battle\ndump scene\ndump host\nframes 50\ndump battle\n",
               "--battle", "1:1:1")
lost, scene, host, later = dumps
check(lost["life_NewRole"] <= 0 and lost["isGameNewPasue"] and lost["result"] == "lost",
      f"lost: {lost['life_NewRole']}")
check(len(find(scene, file="result_loose.png")) == 1, "one defeat panel")
check([c["name"] for c in host["calls"]].count("showAdGame") == 1, f"one interstitial: {host}")
check(later["comboNewNumberCount"] == lost["comboNewNumberCount"], "no frames after a defeat")

# Retry starts the same mission afresh; upgrade goes to the roster page.
dumps, _ = run(brawler, "frames 3000\ntap RETRY\nframes 45\ndump battle\ndump audio\n", "--battle", "2:3:2")
again, audio = dumps
check(not again["isGameNewPasue"] and again["needKillEnemyNumber"] == 2 + 3 * 3 + 5, "a new battle of 2-3")
ops = [c["op"] for c in audio["calls"]]
retry_at = max(i for i, op in enumerate(ops) if op == "stopAllEffects")
check("playMusic" in ops[retry_at:], "the new battle starts its music after every sound stopped")
dumps, _ = run(brawler, "frames 3000\ntap UPGRADE\nframes 45\ndump page\ndump battle\n", "--battle", "1:1:3")
check(dumps[0]["page"] == "RoleChoosePage", f"upgrade leads to the roster: {dumps[0]['page']}")
# The battle's scene is gone with everything its globals pointed at: nothing of it is read.
check(dumps[1] == {"result": "none"}, f"no battle once it is left: {dumps[1]}")
print("ok")
