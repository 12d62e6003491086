"""--viewer FILE opens a Spine export or a skeleton file headless, steps its animations frame by
frame, draws it fitted to the page, and refuses a file it cannot show before anything starts."""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

from driver_support import check, decode_png, run, skip_without_screenshots

brawler = sys.argv[1]


def write_png(path, w, h, rgb):
    rows = b"".join(b"\0" + bytes(rgb) * w for _ in range(h))
    chunk = lambda kind, body: (struct.pack(">I", len(body)) + kind + body +
                                struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF))
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0)) +
                chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


SPINE = """{"skeleton": {"spine": "3.8.99"},
 "bones": [{"name": "root"}, {"name": "arm", "parent": "root"}],
 "slots": [{"name": "box", "bone": "arm", "attachment": "box"}],
 "skins": {"default": {"box": {"box": {"width": 40, "height": 20}}}},
 "animations": {
  "spin": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
  "wait": {"bones": {"arm": {"rotate": [{"time": 0, "angle": 0}, {"time": 0.5, "angle": 0}]}}}}}"""
ATLAS = "\npage.png\nsize: 40,20\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n" \
        "box\n  rotate: false\n  xy: 0, 0\n  size: 40, 20\n  orig: 40, 20\n  offset: 0, 0\n  index: -1\n"
SKELETON = """{"version": 1, "duration": 20,
 "bones": [{"name": "body", "skin": "body.png",
            "keys": [{"frame": 0, "position": [0, 0]}, {"frame": 20, "position": [40, 0]}]}],
 "animations": [{"name": "slide", "start": 0, "end": 20}, {"name": "rest", "start": 0, "end": 0}]}"""

STEPS = "dump page\nkey Space\nkey Period\nkey Period\nkey Period\ndump page\nkey Right\ndump page\n"

with tempfile.TemporaryDirectory() as d:
    spine = os.path.join(d, "export", "hero.json")
    os.makedirs(os.path.dirname(spine))
    open(spine, "w").write(SPINE)
    open(os.path.join(d, "export", "hero.atlas"), "w").write(ATLAS)
    write_png(os.path.join(d, "export", "page.png"), 40, 20, (255, 0, 0))
    own = os.path.join(d, "hero.csb")
    open(own, "w").write(SKELETON)
    write_png(os.path.join(d, "body.png"), 20, 10, (255, 0, 0))

    for file, kind, first, second, frames in ((spine, "spine", "spin", "wait", 30),
                                              (own, "skeleton", "slide", "rest", 20)):
        (opened, stepped, switched, missing), _ = run(brawler, STEPS + "dump missing\n", "--viewer", file)
        where = f"{kind}: "
        check(opened["page"] == "SkeletonViewerPage", where + f"page {opened['page']}")
        check(opened["kind"] == kind and not opened["empty"], where + f"opened {opened}")
        check(opened["animation"] == first and opened["frames"] == frames, where + f"first {opened}")
        check(stepped["paused"] and stepped["frame"] == opened["frame"] + 3, where + f"stepped {stepped}")
        check(f"FRAME {stepped['frame']}/{frames}   PAUSED" in stepped["label"], where + stepped["label"])
        check(switched["animation"] == second and switched["frame"] == 0, where + f"switched {switched}")
        check(missing == [], where + f"missing {missing}")

    # Relative to where it is started, like any file named on the command line.
    (page,), _ = run(brawler, "dump page\n", "--viewer", os.path.relpath(spine))
    check(page["file"] == os.path.abspath(spine), f"{page['file']}")

    # A file it cannot show is refused with the reason, before any page opens.
    lonely = os.path.join(d, "lonely.json")
    open(lonely, "w").write(SPINE)
    for file, reason in ((os.path.join(d, "gone.json"), "cannot read"), (lonely, "no atlas beside")):
        p = subprocess.run([brawler, "--headless", "--script", "-", "--viewer", file], input="",
                           capture_output=True, text=True, timeout=60)
        check(p.returncode == 2 and reason in p.stderr, f"{file}: exit {p.returncode}, {p.stderr!r}")

    # Without a file it is still the hero viewer.
    (page,), _ = run(brawler, "dump page\n", "--viewer")
    check(page["page"] == "HeroViewerPage", f"plain --viewer opened {page['page']}")

    # The recorded start names the file, so the run replays.
    record = os.path.join(d, "viewer.replay")
    run(brawler, "key Right\nframes 5\nkey Space\nkey Period\n", "--viewer", own, "--record", record)
    p = subprocess.run([brawler, "--headless", "--replay", record], capture_output=True, text=True, timeout=60)
    check(p.returncode == 0 and '"match":true' in p.stdout, f"replay: {p.returncode} {p.stdout} {p.stderr}")

    # Drawn fitted in the middle of the page: red around the centre, where the skeleton sits.
    skip_without_screenshots(brawler)
    shot = os.path.join(d, "viewer.png")
    run(brawler, "key Space\n", "--viewer", spine, "--screenshot", shot)
    w, h, bpp, rows = decode_png(shot)
    red = [(x, y) for y in range(0, h, 4) for x in range(0, w, 4)
           if rows[y][x * bpp] > 200 and rows[y][x * bpp + 1] < 60 and rows[y][x * bpp + 2] < 60]
    check(len(red) > 100, f"only {len(red)} red samples: the skeleton is not drawn")
    xs, ys = [x for x, _ in red], [y for _, y in red]
    check(abs((min(xs) + max(xs)) / 2 - w / 2) < 0.1 * w, f"not centred across: {min(xs)}..{max(xs)}")
    check(max(xs) - min(xs) > 0.3 * w, f"not fitted to the page: {min(xs)}..{max(xs)} of {w}")
print("ok")
