"""The saved profile through the driver: defaults, rewards, a store file that lasts, and what a
start does with a missing, damaged or unusable one."""
import os
import sqlite3
import sys
import tempfile

from driver_support import check, find, run

brawler = sys.argv[1]

# A fresh store: the start button's target page loads the defaults.
(profile,), _ = run(brawler, "tap btn_first.png\nframes 40\ndump profile\n")
ds, dr = profile["DateSave"], profile["DataRole"]
check(ds["money"] == 5000, "5000 coins")
check((ds["unlockBigStageNumber"], ds["unlockLittleMissionNumber"]) == (1, 1), "stage 1 mission 1 open")
check(not any(ds[f"isRole{i}_unlock"] for i in (1, 2, 3)), "no hero unlocked")
check(ds["isPlayEffect"] and ds["isPlayBMG"], "sound on")
check(dr["role_choose_index"] == 1 and dr["isHasShowUserCare"] is False, "hero 1, prompt unanswered")
check(profile["priceTables"]["role2_normorAttack_money"] == [100, 500, 1000, 2000, 500], "price table")

# Two rewards from the host's thread: +100 in the store.
(store,), _ = run(brawler, "reward\nreward\ndump store\n")
check(store == {"money": 5100}, f"store after two rewards: {store}")

# With a store file the coins outlive the process, and the file is a sound database.
with tempfile.TemporaryDirectory() as d:
    path = os.path.join(d, "profile.db")
    run(brawler, "reward\n", "--profile", path)
    (store,), _ = run(brawler, "reward\ndump store\n", "--profile", path)
    check(store["money"] == 5100, f"persisted: {store}")
    con = sqlite3.connect(path)
    check(con.execute("pragma integrity_check").fetchone()[0] == "ok", "integrity")
    con.close()
    check(os.path.exists(path + ".bak"), "backup beside the store")

    # A damaged file is set aside, not lost, and the game still starts.
    with open(path, "wb") as f:
        f.write(b"this is not a database" * 100)
    os.remove(path + ".bak")
    (store,), err = run(brawler, "dump store\n", "--profile", path, "--verbose")
    check(store == {}, "fresh store after a damaged file")
    check(any(n.startswith("profile.db.broken-") for n in os.listdir(d)), "damaged file kept aside")

# A deleted profile comes back from its backup, as the log says.
with tempfile.TemporaryDirectory() as d:
    path = os.path.join(d, "profile.db")
    run(brawler, "reward\n", "--profile", path)
    run(brawler, "reward\n", "--profile", path)  # its start backed up money 5050
    for leftover in (path, path + "-wal", path + "-shm"):
        if os.path.exists(leftover):
            os.remove(leftover)
    (store,), err = run(brawler, "dump store\n", "--profile", path, "--verbose")
    check(store == {"money": 5050}, f"the backup's values: {store}")
    check(f"{path} is missing, starting from the backup {path}.bak" in err, err)

# A folder at the path is not a damaged file: it stays, and the title says why nothing is saved.
with tempfile.TemporaryDirectory() as d:
    path = os.path.join(d, "profile.db")
    os.mkdir(path)
    (scene, store), err = run(brawler, "reward\ndump scene\ndump store\n", "--profile", path, "--verbose")
    notices = [n for n in find(scene, type="Label") if n["text"].startswith("Progress will not be saved")]
    check(len(notices) == 1 and path in notices[0]["text"], f"one notice naming the path: {notices}")
    check(store == {"money": 5050}, f"the run plays on in memory: {store}")
    check(os.listdir(d) == ["profile.db"] and os.path.isdir(path), f"nothing moved: {os.listdir(d)}")
    check(sum("will not be saved" in line for line in err.splitlines()) == 1, err)
print("ok")
