"""The built-in player: it wins the first mission with every hero at default levels, and the
campaign plays from the title page through roster and map into battles, reporting each."""
import json
import subprocess
import sys

from driver_support import check

KEYS = {"result", "frames", "kills", "coins", "life", "stage", "mission", "hero"}


def autoplay(brawler, *flags):
    p = subprocess.run([brawler, "--headless", "--autoplay", *flags], capture_output=True, text=True,
                       timeout=300)
    check(p.returncode == 0, f"{flags}: exit {p.returncode}\n{p.stdout}\n{p.stderr}")
    return [json.loads(line) for line in p.stdout.splitlines() if line.strip()]


def main(brawler):
    for hero in (1, 2, 3):
        lines = autoplay(brawler, "--battle", f"1:1:{hero}")
        check(len(lines) == 1, f"one summary line: {lines}")
        s = lines[0]
        check(set(s) == KEYS, f"the summary's fields: {s}")
        check(s["result"] == "won" and (s["stage"], s["mission"], s["hero"]) == (1, 1, hero),
              f"hero {hero} wins stage 1 mission 1: {s}")
        check(s["kills"] >= 9 and 0 < s["life"] <= 200 and s["frames"] > 0 and s["coins"] > 0, f"a real win: {s}")

    budget = 20000
    lines = autoplay(brawler, "--campaign", "--max-frames", str(budget))
    *battles, last = lines
    check(battles and all(set(b) == KEYS for b in battles), f"a summary per battle: {lines}")
    first = battles[0]
    check((first["stage"], first["mission"], first["hero"]) == (1, 1, 1),
          f"the campaign starts at the first mission with the first hero: {first}")
    won = [(b["stage"], b["mission"]) for b in battles if b["result"] == "won"]
    check(won and won == sorted(won), f"missions are won in order: {battles}")
    check(last["frames"] <= budget and last["battles"] == len(battles), f"the last line counts the run: {last}")
    check((last["furthest"]["stage"], last["furthest"]["mission"]) == max(won), f"the furthest mission won: {last}")
    print(f"ok: campaign reached {last['furthest']} in {len(battles)} battles")


if __name__ == "__main__":
    main(sys.argv[1])
