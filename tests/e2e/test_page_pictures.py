"""tools/screenshots.py reaches every page it names and pictures each: a PNG of the visible
size per page, no two alike (a tap that reached nothing would picture the page before it)."""
import hashlib
import os
import struct
import subprocess
import sys
import tempfile

from driver_support import check, skip_without_screenshots

brawler = sys.argv[1]
skip_without_screenshots(brawler)

tool = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "screenshots.py")
pages = ["title", "options", "roster", "roster-unlocked", "reward-tip", "upgrade-panel", "map", "mission-panel",
         "battle", "pause", "pause-sound-on", "defeat", "debug-boxes", "victory", "rating-prompt"]

with tempfile.TemporaryDirectory() as d:
    p = subprocess.run([sys.executable, tool, brawler, "--size", "1136x640", "--out", d],
                       capture_output=True, text=True, timeout=600)
    check(p.returncode == 0, f"exit {p.returncode}\n{p.stdout}\n{p.stderr}")
    check(sorted(os.listdir(d)) == sorted(f"{n}.png" for n in pages), f"pictures: {sorted(os.listdir(d))}")
    seen = {}
    for name in pages:
        path = os.path.join(d, f"{name}.png")
        data = open(path, "rb").read()
        check(data[:8] == b"\x89PNG\r\n\x1a\n" and data[12:16] == b"IHDR", f"{name} is a PNG")
        w, h = struct.unpack(">II", data[16:24])
        check((w, h) == (1136, 640), f"{name} is {w}x{h}")
        digest = hashlib.sha256(data).hexdigest()
        check(digest not in seen, f"{name} is the same picture as {seen.get(digest)}")
        seen[digest] = name
print("ok")
