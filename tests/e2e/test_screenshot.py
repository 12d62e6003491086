"""A driver screenshot shows the title page: the visible size, and not blank."""
import os
import sys
import tempfile

from driver_support import check, decode_png, run, skip_without_screenshots

brawler = sys.argv[1]

skip_without_screenshots(brawler)

with tempfile.TemporaryDirectory() as d:
    for size, width in (("960x640", 960), ("1136x640", 1136)):
        shot = os.path.join(d, f"title-{size}.png")
        run(brawler, f"frames 2\nscreenshot {shot}\n", "--size", size)
        w, h, bpp, rows = decode_png(shot)
        check((w, h) == (width, 640), f"screenshot size {w}x{h} for {size}")
        # Not blank: many distinct colours over a coarse grid.
        colours = {rows[y][x * bpp:x * bpp + 3] for y in range(0, h, 16) for x in range(0, w, 16)}
        check(len(colours) > 50, f"only {len(colours)} colours: blank screenshot?")
        # The start button sits at (0.5 W, 0.1 H): orange on average there (y is down in the file).
        px = [rows[y][x * bpp:x * bpp + 3] for y in range(int(h * 0.9) - 20, int(h * 0.9) + 20, 4)
              for x in range(w // 2 - 100, w // 2 + 100, 4)]
        r, g, b = (sum(p[i] for p in px) / len(px) for i in range(3))
        check(r > 150 and r > b + 40, f"start button colour at its place: {(r, g, b)}")

    # The --screenshot flag writes the last frame after the script.
    shot = os.path.join(d, "flag.png")
    run(brawler, "frames 1\n", "--screenshot", shot)
    check(os.path.getsize(shot) > 1000, "flag screenshot written")
print("ok")
