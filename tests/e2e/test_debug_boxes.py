"""The hit-box overlay in a screenshot: the hero's attack box and the enemies' boxes at their
shadows, in the overlay's colours, where the battle dump says they are; gone when switched off."""
import os
import sys
import tempfile

from driver_support import check, decode_png, run, skip_without_screenshots

brawler = sys.argv[1]
skip_without_screenshots(brawler)

ATTACK = (255, 230, 0)
ENEMY = (255, 40, 40)


def script(shot, boxes):
    return (f"debug boxes {boxes}\nframes 60\ntap atk_btn.png\nframes 3\n"
            f"dump battle\nscreenshot {shot}\n")


def edge_share(shot, box, colour):
    """The share of samples along the box's four edges (1 point inside) that show the colour."""
    w, h, bpp, rows = shot
    cx, cy, bw, bh = box
    x0, x1 = round(cx - bw / 2) + 1, round(cx + bw / 2) - 2
    y0, y1 = round(cy - bh / 2) + 1, round(cy + bh / 2) - 2
    points = [(x, y) for x in (x0, x1) for y in range(y0 + 6, y1 - 6, 3)]
    points += [(x, y) for y in (y0, y1) for x in range(x0 + 6, x1 - 6, 3)]
    hits = total = 0
    for x, y in points:
        row = h - 1 - y
        if not (0 <= x < w and 0 <= row < h):
            continue
        px = rows[row][x * bpp:x * bpp + 3]
        total += 1
        hits += all(abs(px[i] - colour[i]) <= 12 for i in range(3))
    return hits / total if total else 0


with tempfile.TemporaryDirectory() as d:
    shots = {}
    for boxes in ("on", "off"):
        path = os.path.join(d, f"boxes-{boxes}.png")
        dumps, _ = run(brawler, script(path, boxes), "--battle", "1:1:1")
        shots[boxes] = (dumps[-1], decode_png(path))

    battle, on = shots["on"]
    _, off = shots["off"]
    hero = battle["hero"]
    check(hero["isMoveState"] == 5, f"the hero attacks when the picture is taken: {hero}")
    # The attack box stands at (roleSprite_X, the shadow's y), the shadow 80 below the hero.
    attack = (battle["roleSprite_X"], hero["y"] - 80, 120, 70)
    check(edge_share(on, attack, ATTACK) > 0.6, f"attack box drawn at {attack}")
    check(edge_share(off, attack, ATTACK) < 0.1, "no attack box with the overlay off")

    enemies = [(e["x"], e["y"] - 150, 100, 70) for e in battle["enemies"]
               if not e["isFallDown"] and 60 < e["x"] < 900]
    check(enemies, "an enemy on screen")
    for box in enemies:
        check(edge_share(on, box, ENEMY) > 0.6, f"enemy box drawn at its shadow {box}")
        check(edge_share(off, box, ENEMY) < 0.1, f"no enemy box with the overlay off {box}")
print("ok")
