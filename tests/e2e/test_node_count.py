"""No page leaves nodes behind: walking roster, map, battle, a retry and back to the roster
round after round brings the count of live nodes back to the same value at the roster and
at each battle's start."""
import sys

from driver_support import check, run

brawler = sys.argv[1]

to_battle = ("tap btn_mission_play_2.png\nframes 45\ntap big_mission_point_1.png\nframes 5\n"
             "tap little_mission1_1.png\nframes 2\ntap btn_mission_play.png\nframes 45\ndump nodes\n")
retry = "tap pasuebtn.png\nframes 2\ntap RETRY\nframes 45\ndump nodes\n"
to_roster = "tap pasuebtn.png\nframes 2\ntap MENU\nframes 45\ndump nodes\ndump page\n"

rounds = 4
script = "tap btn_first.png\nframes 40\ntap UNLOCK\nframes 2\ndump nodes\n"
script += (to_battle + retry + to_roster) * rounds
dumps, _ = run(brawler, script)
first_roster, rest = dumps[0], dumps[1:]
per_round = [rest[i:i + 4] for i in range(0, len(rest), 4)]
check(len(per_round) == rounds, f"every round dumped: {len(rest)} dumps")

for k, (battle, retried, roster, page) in enumerate(per_round):
    check(page["page"] == "RoleChoosePage", f"round {k}: back at the roster, not {page['page']}")
    for what, d in (("battle", battle), ("retry", retried), ("roster", roster)):
        check(d["scene"] > 0 and d["live"] >= d["scene"], f"round {k} {what}: {d}")

# The first roster visit comes before any battle; the battle's lists keep the last battle's
# enemies and props until the next one starts, so the rounds are compared with each other.
battle0, retry0, roster0, _ = per_round[0]
check(roster0["scene"] == first_roster["scene"], f"the roster is the same page: {roster0} {first_roster}")
check(retry0 == battle0, f"a retry starts the battle as it first started: {retry0} {battle0}")
for k, (battle, retried, roster, _) in enumerate(per_round[1:], start=1):
    check(battle == battle0, f"round {k}: battle start {battle}, first round {battle0}")
    check(retried == battle0, f"round {k}: retry start {retried}, first round {battle0}")
    check(roster == roster0, f"round {k}: roster {roster}, first round {roster0}")
print("ok")
