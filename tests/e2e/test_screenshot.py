"""A driver screenshot shows the title page: the visible size, and not blank."""
import os
import struct
import sys
import tempfile
import zlib

from driver_support import check, run

brawler = sys.argv[1]


def decode_png(path):
    """Width, height and RGBA rows of an 8-bit RGBA or RGB PNG."""
    data = open(path, "rb").read()
    check(data[:8] == b"\x89PNG\r\n\x1a\n", "PNG signature")
    pos, idat, w, h, ctype = 8, b"", 0, 0, 0
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            w, h, depth, ctype = struct.unpack(">IIBB", body[:10])
            check(depth == 8 and ctype in (2, 6), "8-bit RGB(A)")
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    bpp = 4 if ctype == 6 else 3
    raw, stride, rows, prev = zlib.decompress(idat), w * bpp, [], bytearray(w * bpp)
    for y in range(h):
        f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b, c = prev[i], prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


# Screenshots are drawn by the SDL backend; a build without it skips this check.
_, err = run(brawler, "screenshot /dev/null/x.png\n", expect_rc=2)
if "lacks" in err:
    print("skipped: no SDL backend in this build")
    sys.exit(77)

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
