"""The placeholder pack's pictures read as what they are where the game lays them: the battle's
controls let the fight show through, shadows are soft, each enemy type has a body of its own,
props break in steps a player can see and leave debris on the ground, pop-ups stand apart from
the page, close buttons sit on their panels, and the free-coin button keeps clear of the open
upgrade panel. The sections are independent and run side by side in processes of their own."""
import concurrent.futures
import os
import plistlib
import re
import struct
import sys
import zlib

from driver_support import check, find, run, unfilter_row

brawler = sys.argv[1]
res = os.path.join(os.path.dirname(os.path.abspath(brawler)), "res")


def read_png(path, rows=None, columns=None):
    """(width, height, rows of RGBA bytes) of the pack's 8-bit RGBA PNG: the first `rows` rows
    and `columns` columns only, as a row's filters read no further right than the pixel."""
    data = open(path, "rb").read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", f"{path}: PNG signature")
    pos, idat = 8, []
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            check(depth == 8 and ctype == 6, f"{path}: 8-bit RGBA")
        elif kind == b"IDAT":
            idat.append(body)
        pos += 12 + length
    raw, stride = zlib.decompress(b"".join(idat)), w * 4
    rows = h if rows is None else min(rows, h)
    n = stride if columns is None else min(columns, w) * 4
    out, prev = [], bytearray(n)
    for y in range(rows):
        start = y * (stride + 1)
        line = unfilter_row(raw[start], raw[start + 1:start + 1 + n], prev, 4)
        out.append(bytes(line))
        prev = line
    return w, h, out


def alpha(rows, x, y):
    return rows[y][x * 4 + 3]


def frames(plist):
    """Frame rectangles (x, y, w, h) of a sheet in frame order, and its texture's path."""
    sheet = plistlib.load(open(plist, "rb"))
    texture = os.path.join(os.path.dirname(plist), sheet["metadata"]["textureFileName"])
    rects = [tuple(int(float(v)) for v in re.findall(r"-?\d+(?:\.\d+)?", sheet["frames"][n]["frame"]))
             for n in sorted(sheet["frames"])]
    return texture, rects


def mask(rows, rect):
    x0, y0, w, h = rect
    return [[alpha(rows, x, y) > 128 for x in range(x0, x0 + w)] for y in range(y0, y0 + h)]


def first_frame_mask(plist):
    texture, rects = frames(os.path.join(res, plist))
    x, y, w, h = rects[0]
    _, _, rows = read_png(texture, y + h, x + w)
    return mask(rows, rects[0])


def overlap(a, b):
    """Shared over covered pixels of two masks of one size."""
    both = either = 0
    for ra, rb in zip(a, b):
        for p, q in zip(ra, rb):
            both += p and q
            either += p or q
    return both / max(1, either)


# The battle's controls keep their sizes (each is its touch area, or the joystick's reach) and
# are mostly clear inside, with a rim that still shows where they are.
CONTROLS = [("atk_btn.png", 150), ("btn_skill_1.png", 100), ("btn_skill_2.png", 100), ("btn_skill_3.png", 100),
            ("btn_skill_4.png", 100), ("btn_skill_5.png", 100), ("btn_skill_6.png", 110),
            ("btn_skill_1_role_2.png", 100), ("btn_skill_2_role_2.png", 100), ("btn_skill_3_role_3.png", 100),
            ("btn_skill_1_role_3.png", 100), ("btn_skill_2_role_3.png", 100), ("Direction_bt.png", 90),
            ("Direction_bcbak.png", 200), ("pasuebtn.png", 72)]


def controls():
    for name, size in CONTROLS:
        w, h, rows = read_png(os.path.join(res, name))
        check((w, h) == (size, size), f"{name} is {size} x {size}: {w} x {h}")
        disc = [alpha(rows, x, y) for y in range(h) for x in range(w)
                if (x + 0.5 - w / 2) ** 2 + (y + 0.5 - h / 2) ** 2 <= (w / 2) ** 2]
        solid = sum(a >= 160 for a in disc) / len(disc)
        check(solid <= 0.4, f"{name}: {solid:.0%} of it hides what is under it")
        check(max(disc) >= 200, f"{name}: no rim or caption that shows")


def shadow():
    # A shadow is darkest at its middle and fades to nothing, with no edge: not a ball.
    w, h, rows = read_png(os.path.join(res, "shadow.png"))
    middle = [alpha(rows, x, h // 2) for x in range(w // 2, w)]
    check(60 <= middle[0] <= 200, f"shadow: {middle[0]} at its centre")
    check(all(a >= b for a, b in zip(middle, middle[1:])), f"shadow: alpha rises towards the rim {middle}")
    check(middle[-1] < 20 and alpha(rows, 0, 0) == 0, "shadow: fades out by its rim")
    check(max(alpha(rows, x, y) for y in range(h) for x in range(w)) < 220, "shadow: a solid spot")


def distinct(group):
    types = sorted(group)
    for i, a in enumerate(types):
        for b in types[i + 1:]:
            same = overlap(group[a], group[b])
            check(same < 0.85, f"types {a} and {b} share {same:.0%} of their outline")


# Each ordinary type and each boss has a body of its own, not one figure in other colours.
# Type 7 wears type 6's sheets once it moves, so it enters looking like type 6.
def ordinary_bodies():
    ordinary = {n: first_frame_mask(f"mon{n}/mstand_{n}.plist") for n in (1, 2, 3, 4, 5, 6, 8, 9)}
    distinct(ordinary)
    seven = overlap(first_frame_mask("mon7/mstand_7.plist"), ordinary[6])
    check(seven > 0.97, f"type 7 enters in a body of its own ({seven:.0%} like type 6)")


def boss_bodies():
    distinct({60 + k: first_frame_mask(f"{k}/bstand_{k}.plist") for k in range(1, 10)})


# A prop breaks in steps that differ from each other and from the whole prop, and lies low as
# debris at the end: the broken prop keeps its last frame. One crate, barrel and oil drum.
def prop(kind):
    _, stand = frames(os.path.join(res, f"sstand_{kind}.plist"))
    texture, down = frames(os.path.join(res, f"sdown_{kind}.plist"))
    _, _, rows = read_png(texture)
    _, _, whole_rows = read_png(os.path.join(res, f"sstand_{kind}.png"))
    steps = [mask(whole_rows, stand[0])] + [mask(rows, r) for r in down]
    for k in range(1, len(steps)):
        moved = sum(p != q for a, b in zip(steps[k - 1], steps[k]) for p, q in zip(a, b))
        check(moved > 0.01 * len(steps[k]) * len(steps[k][0]), f"prop {kind}: breaking frame {k} shows no change")
    top = next(y for y, row in enumerate(steps[-1]) if any(row))
    check(top > 0.55 * len(steps[-1]), f"prop {kind}: its debris stands up to row {top}")


# Pop-ups carry a dark see-through border of their own, so the page behind recedes.
POPUPS = ["result_pasue.png", "result_win.png", "result_loose.png", "user_ui/suggest_bg.png",
          "user_ui/suggest_done.png", "choose_level_little_bg.png", "user_ui/reward_ads_tip2.png"]


def popup(name):
    w, h, rows = read_png(os.path.join(res, name))
    for x, y in ((w // 2, 2), (2, h // 2), (w - 3, h // 2), (w // 2, h - 3)):
        r, g, b, a = rows[y][x * 4:x * 4 + 4]
        check(30 <= a <= 220 and max(r, g, b) < 80, f"{name}: ({x}, {y}) is {r, g, b, a}, not a dark veil")
    check(alpha(rows, w // 2, h // 2) == 255, f"{name}: its board is see-through")


def warning():
    # The warning hangs its last fifth off the screen's right edge: nothing is drawn there, and
    # the BOSS sign laid on its middle sits on the board.
    w, h, rows = read_png(os.path.join(res, "warning.png"))
    check(all(alpha(rows, x, y) == 0 for y in range(h) for x in range(w * 4 // 5, w)), "warning: drawn off screen")
    check(all(alpha(rows, x, h // 2) == 255 for x in range(w // 2 - 100, w // 2 + 100)),
          "warning: the BOSS sign floats")


def node(tree, file):
    nodes = find(tree, file=file)
    check(len(nodes) == 1, f"one {file}: {len(nodes)}")
    return nodes[0]


def box(n):
    """Left, bottom, width, height of a node on screen."""
    w, h = n["size"][0] * n["scale"][0], n["size"][1] * n["scale"][1]
    return n["wx"] - n["anchor"][0] * w, n["wy"] - n["anchor"][1] * h, w, h


# Close buttons lie whole on their panels' boards, in the corner the page puts them.
OPEN = "tap btn_first.png\nframes 40\n"
PANELS = [
    (OPEN + "tap UNLOCK\nframes 2\ntap btn_mission_play_2.png\nframes 45\ntap big_mission_point_1.png\nframes 5\n",
     "choose_level_little_bg.png", "select_mission_close.png"),
    (OPEN + "tap UNLOCK\nframes 2\ntap UPGRADE\nframes 40\n", "role_upgrade_banner_bg.png",
     "select_mission_close.png"),
    (OPEN + "tap btn_free_coin.png\nframes 5\n", "user_ui/reward_ads_tip2.png", "user_ui/btn_close_tip.png"),
]


def close_button(script, panel_file, close_file):
    (scene,), _ = run(brawler, script + "dump scene\n")
    px, py, pw, ph = box(node(scene, panel_file))
    cx, cy, cw, _ = box(node(scene, close_file))
    _, _, rows = read_png(os.path.join(res, panel_file))
    r = cw / 2
    centre = (cx + r - px, py + ph - (cy + r))  # in the panel picture, rows from the top
    under = [(x, y) for y in range(int(centre[1] - r), int(centre[1] + r) + 1)
             for x in range(int(centre[0] - r), int(centre[0] + r) + 1)
             if (x + 0.5 - centre[0]) ** 2 + (y + 0.5 - centre[1]) ** 2 <= (r - 1.5) ** 2]
    off = [(x, y) for x, y in under if not (0 <= x < pw and 0 <= y < ph) or alpha(rows, x, y) < 250]
    check(not off, f"{close_file} on {panel_file}: {len(off)} of its pixels lie off the board, e.g. {off[:3]}")


# The free-coin button stays on the roster while the upgrade panel is up: none of it covers the
# panel's board, at the default width and the widest.
def free_coin(size):
    _, _, coin_rows = read_png(os.path.join(res, "btn_free_coin.png"))
    _, _, panel_rows = read_png(os.path.join(res, "role_upgrade_banner_bg.png"))
    (scene,), _ = run(brawler, OPEN + "tap UNLOCK\nframes 2\ntap UPGRADE\nframes 40\ndump scene\n", "--size", size)
    px, py, pw, ph = box(node(scene, "role_upgrade_banner_bg.png"))
    bx, by, bw, bh = box(node(scene, "btn_free_coin.png"))
    covered = 0
    for y in range(int(bh)):
        for x in range(int(bw)):
            if alpha(coin_rows, x, y) < 128:
                continue
            u, v = int(bx + x - px), int((py + ph) - (by + bh - y))
            covered += 0 <= u < pw and 0 <= v < ph and alpha(panel_rows, u, v) >= 200
    check(covered == 0, f"{size}: the free-coin button covers {covered} pixels of the upgrade panel's board")


SECTIONS = ([(ordinary_bodies,), (boss_bodies,)] + [(prop, kind) for kind in (1, 2, 6)] + [(controls,), (shadow,)] +
            [(popup, name) for name in POPUPS] + [(warning,)] + [(close_button, *row) for row in PANELS] +
            [(free_coin, size) for size in ("960x640", "1136x640")])

if __name__ == "__main__":
    # A failed check ends its section with SystemExit, which the pool hands back here.
    with concurrent.futures.ProcessPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        for done in [pool.submit(*section) for section in SECTIONS]:
            done.result()
    print("ok")
