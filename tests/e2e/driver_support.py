#!/usr/bin/env python3
"""Helpers for the end-to-end scripts: run brawler headless and look into its dumps."""
import json
import struct
import subprocess
import sys
import zlib


def run(brawler, script, *flags, expect_rc=0):
    p = subprocess.run([brawler, "--headless", "--script", "-", *flags], input=script,
                       capture_output=True, text=True, timeout=120)
    if p.returncode != expect_rc:
        sys.exit(f"exit {p.returncode} (wanted {expect_rc})\nstdout:\n{p.stdout}\nstderr:\n{p.stderr}")
    return [json.loads(line) for line in p.stdout.splitlines() if line.strip()], p.stderr


def walk(node):
    yield node
    for c in node.get("children", []):
        yield from walk(c)


def find(tree, **want):
    return [n for n in walk(tree) if all(n.get(k) == v for k, v in want.items())]


def check(cond, what):
    if not cond:
        sys.exit("FAILED: " + what)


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


def skip_without_screenshots(brawler):
    """Screenshots are drawn by the SDL backend; a build without it skips the script (exit 77)."""
    _, err = run(brawler, "screenshot /dev/null/x.png\n", expect_rc=2)
    if "lacks" in err:
        print("skipped: no SDL backend in this build")
        sys.exit(77)
