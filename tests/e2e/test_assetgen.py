"""The generated resource pack: every picture, sheet, sound and font well formed, and the
generator writing the same bytes on every run. With --repeat only the second part runs, so
ctest can run the two halves side by side."""
import concurrent.futures
import os
import plistlib
import re
import struct
import subprocess
import sys
import tempfile
import zlib

from driver_support import check

brawler = sys.argv[1]
repeat_only = sys.argv[2:] == ["--repeat"]
build = os.path.dirname(os.path.abspath(brawler))
res = os.path.join(build, "res")
assetgen = os.path.join(build, "tools", "assetgen", "assetgen")
art = os.path.join(os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__)))), "art")
PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
CHANNELS = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}  # by PNG colour type


def read(path):
    check(os.path.isfile(path), f"{path} exists")
    with open(path, "rb") as f:
        return f.read()


def png_size(path, data):
    """(width, height) of a PNG after checking every chunk and the size of the pixel data."""
    check(data.startswith(PNG_SIGNATURE), f"{path}: PNG signature")
    pos, chunks, idat = len(PNG_SIGNATURE), [], b""
    while pos < len(data):
        check(pos + 12 <= len(data), f"{path}: truncated chunk at {pos}")
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        check(len(body) == length and pos + 12 + length <= len(data), f"{path}: truncated {kind}")
        crc, = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])
        check(zlib.crc32(kind + body) == crc, f"{path}: bad CRC on {kind}")
        chunks.append(kind)
        if kind == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    check(chunks[:1] == [b"IHDR"] and chunks[-1:] == [b"IEND"], f"{path}: chunk order {chunks}")
    check(width > 0 and height > 0, f"{path}: size {width}x{height}")
    check(colour in CHANNELS, f"{path}: colour type {colour}")
    raw = zlib.decompress(idat)
    if interlace == 0:
        row = (width * CHANNELS[colour] * depth + 7) // 8
        check(len(raw) == height * (row + 1), f"{path}: {len(raw)} bytes of pixels for {width}x{height}")
    return width, height


def check_picture(path):
    data = read(path)
    # Our JPEG names carry PNG data; a real JPEG may come from an art pack.
    if path.endswith(".jpg") and data.startswith(b"\xff\xd8"):
        check(data.rstrip(b"\0").endswith(b"\xff\xd9"), f"{path}: JPEG without an end marker")
        return None
    return png_size(path, data)


def numbers(text, count, path):
    values = [float(v) for v in re.findall(r"-?\d+(?:\.\d+)?", text or "")]
    check(len(values) == count, f"{path}: {text!r} is not {count} numbers")
    return values


def check_sheet(path, sizes):
    try:
        sheet = plistlib.loads(read(path), fmt=plistlib.FMT_XML)
    except Exception as e:  # the parser's many error types all mean a broken file here
        sys.exit(f"FAILED: {path} does not parse: {e}")
    meta, frames = sheet.get("metadata", {}), sheet.get("frames", {})
    check(frames, f"{path}: no frames")
    texture_name = meta.get("textureFileName") or meta.get("realTextureFileName")
    texture = os.path.join(os.path.dirname(path), texture_name or os.path.basename(path)[:-6] + ".png")
    check(os.path.isfile(texture), f"{path}: texture {texture} missing")
    tw, th = sizes[texture] if texture in sizes else png_size(texture, read(texture))
    if "size" in meta:
        check(numbers(meta["size"], 2, path) == [tw, th], f"{path}: stated size {meta['size']} vs {tw}x{th}")
    boxes = []
    for name, f in frames.items():
        if "frame" in f or "textureRect" in f:
            x, y, w, h = numbers(f.get("frame", f.get("textureRect")), 4, path)
        else:
            x, y, w, h = (float(f[k]) for k in ("x", "y", "width", "height"))
        if f.get("rotated", f.get("textureRotated", False)):
            w, h = h, w
        check(w > 0 and h > 0, f"{path}: {name} is empty")
        check(x >= 0 and y >= 0 and x + w <= tw and y + h <= th,
              f"{path}: {name} at {x},{y} {w}x{h} outside the {tw}x{th} texture")
        for other, (ox, oy, ow, oh) in boxes:
            apart = x >= ox + ow or ox >= x + w or y >= oy + oh or oy >= y + h
            check(apart, f"{path}: {name} overlaps {other}")
        boxes.append((name, (x, y, w, h)))


def check_wav(path):
    data = read(path)
    check(data[:4] == b"RIFF" and data[8:12] == b"WAVE", f"{path}: RIFF/WAVE header")
    check(struct.unpack("<I", data[4:8])[0] == len(data) - 8, f"{path}: RIFF size")
    pos, fmt, samples = 12, None, None
    while pos + 8 <= len(data):
        kind, length = struct.unpack("<4sI", data[pos:pos + 8])
        check(pos + 8 + length <= len(data), f"{path}: truncated {kind}")
        if kind == b"fmt ":
            fmt = struct.unpack("<HHIIHH", data[pos + 8:pos + 24])
        elif kind == b"data":
            samples = data[pos + 8:pos + 8 + length]
        pos += 8 + length + (length & 1)
    check(fmt is not None and samples is not None, f"{path}: fmt and data chunks")
    tag, channels, rate, byte_rate, align, bits = fmt
    check(tag == 1 and channels in (1, 2) and bits in (8, 16) and rate > 0, f"{path}: format {fmt}")
    check(align == channels * bits // 8 and byte_rate == rate * align, f"{path}: inconsistent format {fmt}")
    check(len(samples) > 0 and len(samples) % align == 0, f"{path}: {len(samples)} bytes of samples")
    check(samples.strip(b"\0" if bits == 16 else b"\x80"), f"{path}: silent")


REVERSED_BITS = bytes(int(f"{b:08b}"[::-1], 2) for b in range(256))


def ogg_crc(page):
    """The Ogg page checksum: CRC-32, polynomial 0x04c11db7, unreflected, zero start, no final
    inversion. zlib's CRC-32 is the same polynomial reflected, starting from and ending with
    all ones: fed the bytes mirrored, started from zero (the all-ones `value` zlib inverts back)
    and its result inverted and mirrored, it gives Ogg's."""
    crc = zlib.crc32(page.translate(REVERSED_BITS), 0xFFFFFFFF) ^ 0xFFFFFFFF
    return int(f"{crc:032b}"[::-1], 2)


def check_ogg(path):
    data = read(path)
    pos, pages, first = 0, 0, None
    while pos < len(data):
        check(data[pos:pos + 4] == b"OggS" and data[pos + 4] == 0, f"{path}: page {pages} capture pattern")
        check(pos + 27 <= len(data), f"{path}: truncated page header at {pos}")
        segments = data[pos + 26]
        table = data[pos + 27:pos + 27 + segments]
        end = pos + 27 + segments + sum(table)
        check(len(table) == segments and end <= len(data), f"{path}: truncated page {pages}")
        stated, = struct.unpack("<I", data[pos + 22:pos + 26])
        page = data[pos:pos + 22] + b"\0\0\0\0" + data[pos + 26:end]
        check(ogg_crc(page) == stated, f"{path}: bad CRC on page {pages}")
        if first is None:
            first = data[pos + 27 + segments:end]
        pos, pages = end, pages + 1
    check(first is not None and first[:7] == b"\x01vorbis", f"{path}: no Vorbis identification header")
    channels, rate = first[11], struct.unpack("<I", first[12:16])[0]
    check(channels in (1, 2) and rate > 0, f"{path}: {channels} channels at {rate} Hz")
    check(pages > 3, f"{path}: {pages} pages hold no audio")


def tree(root):
    files = {}
    for folder, _, names in os.walk(root):
        for n in names:
            full = os.path.join(folder, n)
            files[os.path.relpath(full, root)] = read(full)
    return files


def check_written_pack():
    # The pack the build wrote. Pictures are checked first, on threads (zlib lets go of the
    # interpreter while it inflates), and the sheets take their textures' sizes from them.
    counts = {"picture": 0, "sheet": 0, "sound": 0}
    pictures, sheets = [], []
    for folder, _, names in os.walk(res):
        for n in names:
            path = os.path.join(folder, n)
            if n.endswith((".png", ".jpg")):
                pictures.append(path)
            elif n.endswith(".plist"):
                sheets.append(path)
            elif n.endswith(".wav"):
                check_wav(path)
                counts["sound"] += 1
            elif n.endswith(".ogg"):
                check_ogg(path)
                counts["sound"] += 1
    with concurrent.futures.ThreadPoolExecutor(max_workers=min(8, os.cpu_count() or 1)) as pool:
        sizes = dict(zip(pictures, pool.map(check_picture, pictures)))
    counts["picture"] = len(pictures)
    for path in sheets:
        check_sheet(path, sizes)
        counts["sheet"] += 1
    check(counts["picture"] > 0 and counts["sound"] > 0, f"pictures and sounds in {res}: {counts}")

    # The title page's pictures at the sizes its layout is made for.
    for name, size in [("firstbg.jpg", (1136, 640)), ("btn_first.png", (260, 90)), ("close.png", (64, 64))]:
        path = os.path.join(res, name)
        check(png_size(path, read(path)) == size, f"{name} is {size[0]}x{size[1]} PNG data")

    font = read(os.path.join(res, "font", "Impact.ttf"))
    check(font[:4] in (b"\0\1\0\0", b"true", b"OTTO"), "the font is a TrueType/OpenType file")
    licence = read(os.path.join(res, "font", "LICENSE-OSP-DIN.txt")).decode("utf-8", "replace")
    check("OSP" in licence and "Open Font License" in licence, "the font's licence is beside it")

    return counts


def generate(folders):
    """Runs the generator into each folder, side by side, as the build runs it."""
    runs = [(out, subprocess.Popen([assetgen, out, art], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                                   text=True)) for out in folders]
    for out, p in runs:
        _, err = p.communicate(timeout=120)
        check(p.returncode == 0, f"assetgen {out}: exit {p.returncode}\n{err}")
    return [tree(out) for out in folders]


def differences(first, second):
    return sorted(set(first) ^ set(second)) + sorted(n for n in set(first) & set(second) if first[n] != second[n])


def check_repeatable():
    # Two runs write the same files, byte for byte. The build's own pack is the first run when
    # a fresh run matches it; a pack that does not (files an older generator left, or a
    # generator relinked since the pack was made) is no verdict, so two fresh runs decide.
    with tempfile.TemporaryDirectory() as a:
        fresh, = generate([a])
        check(fresh, "assetgen wrote files")
        built = {n: data for n, data in tree(res).items() if n != ".generated"}
        stale = differences(fresh, built)
        if not stale:
            return "the build's pack"
        print(f"the build's pack differs from a fresh run in {len(stale)} files, e.g. {stale[:3]}; "
              "comparing two fresh runs")
    with tempfile.TemporaryDirectory() as a, tempfile.TemporaryDirectory() as b:
        first, second = generate([a, b])
        check(first, "assetgen wrote files")
        check(sorted(first) == sorted(second), f"same file list: {sorted(set(first) ^ set(second))}")
        differ = [n for n in first if first[n] != second[n]]
        check(differ == [], f"byte-identical runs, but these differ: {differ}")
        return "two fresh runs"


if repeat_only:
    against = check_repeatable()
    print(f"ok: byte-identical runs ({against})")
else:
    print("ok", check_written_pack())
