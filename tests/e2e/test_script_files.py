"""Scripts read from files: one that cannot be read stops the run with exit 2 and a reason,
and a byte-order mark before the first command is no part of it."""
import json
import os
import subprocess
import sys
import tempfile

from driver_support import check

brawler = sys.argv[1]


def run_file(path):
    p = subprocess.run([brawler, "--headless", "--script", path], capture_output=True, text=True, timeout=120)
    return p.returncode, p.stdout, p.stderr


with tempfile.TemporaryDirectory() as tmp:
    for name, path, reason in [("a missing file", os.path.join(tmp, "missing.script"), ""),
                               ("a folder", tmp, ": it is a folder")]:
        rc, out, err = run_file(path)
        check(rc == 2 and out == "", f"{name} is refused with exit 2: exit {rc}, {out!r}")
        check(f"cannot read script '{path}'{reason}" in err, f"{name} says why: {err!r}")

    marked = os.path.join(tmp, "marked.script")
    with open(marked, "wb") as f:
        f.write(b"\xef\xbb\xbfdump nodes\nframes 1\n")
    rc, out, err = run_file(marked)
    check(rc == 0, f"a script with a byte-order mark runs: exit {rc}, {err!r}")
    dumps = [json.loads(line) for line in out.splitlines() if line.strip()]
    check(len(dumps) == 1 and "live" in dumps[0], f"its first command ran: {out!r}")
print("ok")
