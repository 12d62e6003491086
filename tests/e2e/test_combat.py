"""A battle fought from the outside: the hero walks to the nearest enemy, faces it and attacks, for a
few thousand frames. Enemies must take damage, die and be counted, with nothing missing or failing."""
import json
import subprocess
import sys

from driver_support import check

KNOB = (144, 160)  # the joystick's centre at 960 x 640


class Battle:
    def __init__(self, brawler):
        self.p = subprocess.Popen([brawler, "--headless", "--script", "-", "--battle", "1:1:1", "--seed", "7"],
                                  stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  text=True)
        self.frames = 0

    def send(self, *lines):
        for line in lines:
            self.p.stdin.write(line + "\n")
            if line.startswith("frames "):
                self.frames += int(line.split()[1])
            elif line.startswith("tap "):
                self.frames += 2
        self.p.stdin.flush()

    def dump(self, what="battle"):
        self.send("dump " + what)
        line = self.p.stdout.readline()
        check(line, f"a {what} dump (stderr: {self.p.stderr.read() if self.p.poll() is not None else ''})")
        return json.loads(line)

    def stick(self, dx, dy, frames):
        self.send(f"touch down 7 {KNOB[0]} {KNOB[1]}", f"touch move 7 {KNOB[0] + dx} {KNOB[1] + dy}",
                  f"frames {frames}", f"touch up 7 {KNOB[0] + dx} {KNOB[1] + dy}", "frames 1")

    def close(self):
        self.p.stdin.close()
        err = self.p.stderr.read()
        return self.p.wait(timeout=60), err


def main(brawler):
    b = Battle(brawler)
    first = b.dump()
    check(len(first["enemies"]) == 3 and first["needKillEnemyNumber"] == 9, f"the first wave: {first['enemies']}")
    while b.frames < 3000:
        d = b.dump()
        if d["life_NewRole"] < 1:
            b.send("frames 100")  # the hero is down: the battle runs on without it
            continue
        hero = d["hero"]
        standing = [e for e in d["enemies"] if e["enemyLife"] > 0]
        if not standing:
            b.send("frames 10")
            continue
        target = min(standing, key=lambda e: abs(e["x"] - hero["x"]))
        dx = target["x"] - hero["x"]
        # Enemies stand 150 above their shadow, the hero 80: shadows meet when dy is about 70.
        dy = target["y"] - 70 - hero["y"]
        if abs(dx) > 90 or abs(dy) > 25:
            b.stick(60 if dx > 0 else -60 if abs(dx) > 90 else 0, max(-60, min(60, dy)), 3)
        elif (dx > 0) != (hero["facing"] > 0):
            b.stick(60 if dx > 0 else -60, 0, 1)
        else:
            b.send("tap atk_btn.png", "frames 3")
    last = b.dump()
    missing = b.dump("missing")
    rc, err = b.close()
    check(rc == 0, f"exit {rc}: {err}")
    check(last["hasKillEnemyNumber"] >= 1, f"an enemy killed in {b.frames} frames: {last['enemies']}")
    # A boss wave counts its bosses into hasAddEnemyNumber twice, so the sum may fall short.
    check(last["hasKillEnemyNumber"] + len(last["enemies"]) <= last["hasAddEnemyNumber"],
          f"no enemy is counted twice: {last}")
    own = ("AttackHit", "monster_harm_num.png", "roleBeHitNum.png", "reduce1.png", "go.", "_go.png",
           "warning", "hero1_sa3a")
    check(not [m for m in missing if any(o in m for o in own)], f"the battle's own pictures exist: {missing}")
    print(f"ok: {last['hasKillEnemyNumber']} kills in {b.frames} frames, life {last['life_NewRole']}")


if __name__ == "__main__":
    main(sys.argv[1])
