#!/usr/bin/env python3
"""Helpers for the end-to-end scripts: run brawler headless and look into its dumps."""
import itertools
import json
import operator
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


def unfilter_row(kind, line, prev, bpp):
    """One row of PNG pixel bytes from its filtered bytes `line` (a bytes-like object), the row
    above `prev` (as many bytes, zeros for the first row) and the bytes per pixel. Sub and Up,
    most of the rows, go through C-level maps: a byte loop here costs seconds a picture."""
    n = len(line)
    if kind == 0:
        return bytearray(line)
    if kind == 1:
        out = bytearray(n)
        for c in range(bpp):
            out[c::bpp] = bytes(map((255).__and__, itertools.accumulate(line[c::bpp])))
        return out
    if kind == 2:
        return bytearray(map((255).__and__, map(operator.add, line, prev)))
    if kind not in (3, 4):
        sys.exit(f"FAILED: PNG filter type {kind}")
    # Average and Paeth lean on the byte to the left, so they run one channel at a time, the
    # left byte kept in a local. On the first pixel left and upper left are zero: Average
    # takes half the byte above, Paeth the byte above.
    out = bytearray(n)
    for ch in range(min(bpp, n)):
        a = (line[ch] + (prev[ch] >> 1 if kind == 3 else prev[ch])) & 255
        done = [a]
        keep = done.append
        if kind == 3:
            for x, b in zip(line[ch + bpp::bpp], prev[ch + bpp::bpp]):
                a = (x + ((a + b) >> 1)) & 255
                keep(a)
        else:
            for x, b, c in zip(line[ch + bpp::bpp], prev[ch + bpp::bpp], prev[ch::bpp]):
                pa, pb = b - c, a - c
                pc = pa + pb
                pa, pb, pc = -pa if pa < 0 else pa, -pb if pb < 0 else pb, -pc if pc < 0 else pc
                a = (x + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
                keep(a)
        out[ch::bpp] = bytes(done)
    return out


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
        start = y * (stride + 1)
        line = unfilter_row(raw[start], raw[start + 1:start + 1 + stride], prev, bpp)
        rows.append(bytes(line))
        prev = line
    return w, h, bpp, rows


def skip_without_screenshots(brawler):
    """Screenshots are drawn by the SDL backend; a build without it skips the script (exit 77)."""
    _, err = run(brawler, "screenshot /dev/null/x.png\n", expect_rc=2)
    if "lacks" in err:
        print("skipped: no SDL backend in this build")
        sys.exit(77)
