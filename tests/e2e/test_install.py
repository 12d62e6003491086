"""`cmake --install` of the build tree into a temporary DESTDIR puts the game where a desktop finds
it: the stripped executable, its resource pack, the desktop entry with its icon in each size, and
the AppStream metainfo. The desktop entry and the metainfo validate when desktop-file-validate and
appstreamcli are installed, and the installed game starts headless on its installed pack."""
import json
import os
import shutil
import subprocess
import sys
import tempfile

from driver_support import check, decode_png

PREFIX = "/usr"
METAINFO = "io.github.brawler.Brawler.metainfo.xml"


def has_symbols(path):
    """Whether the ELF file still has its symbol table (.symtab), which a strip removes."""
    p = subprocess.run(["readelf", "-S", "-W", path], capture_output=True, text=True, timeout=60)
    check(p.returncode == 0, f"readelf {path}: {p.stderr}")
    return ".symtab" in p.stdout


def main(brawler):
    build = os.path.dirname(os.path.abspath(brawler))
    if not os.path.exists(os.path.join(build, "CMakeCache.txt")) or not shutil.which("readelf"):
        print("skipped: not a CMake build tree, or no readelf")
        sys.exit(77)
    with tempfile.TemporaryDirectory() as dest:
        env = dict(os.environ, DESTDIR=dest)
        p = subprocess.run(["cmake", "--install", build, "--prefix", PREFIX], capture_output=True, text=True,
                           timeout=300, env=env)
        check(p.returncode == 0, f"cmake --install: exit {p.returncode}\n{p.stdout}\n{p.stderr}")
        root = dest + PREFIX
        exe = os.path.join(root, "bin", "brawler")
        share = os.path.join(root, "share")
        for path in (exe, os.path.join(share, "applications", "brawler.desktop"),
                     os.path.join(share, "metainfo", METAINFO),
                     os.path.join(share, "brawler", "res", "font")):
            check(os.path.exists(path), f"installed: {os.path.relpath(path, dest)}")
        check(not os.path.exists(os.path.join(share, "brawler", "res", ".generated")), "no build stamp installed")
        for size in (48, 128, 256):
            icon = os.path.join(share, "icons", "hicolor", f"{size}x{size}", "apps", "brawler.png")
            check(os.path.exists(icon), f"icon {size}x{size} installed")
            w, h, _, _ = decode_png(icon)
            check((w, h) == (size, size), f"icon {size}x{size} is {w}x{h}")

        check(has_symbols(brawler), "the build tree's game keeps its symbols (else the strip check proves nothing)")
        check(not has_symbols(exe), "the installed game is stripped")

        with open(os.path.join(share, "applications", "brawler.desktop")) as f:
            entry = dict(line.split("=", 1) for line in f.read().splitlines() if "=" in line)
        check(entry.get("Icon") == "brawler", f"the desktop entry names the installed icon: {entry.get('Icon')}")
        check(entry.get("Exec", "").split()[0] == "brawler", "the desktop entry runs brawler")
        if shutil.which("desktop-file-validate"):
            p = subprocess.run(["desktop-file-validate", os.path.join(share, "applications", "brawler.desktop")],
                               capture_output=True, text=True, timeout=60)
            check(p.returncode == 0 and not p.stdout.strip(), f"desktop-file-validate: {p.stdout}{p.stderr}")
        if shutil.which("appstreamcli"):
            p = subprocess.run(["appstreamcli", "validate", "--no-net", os.path.join(share, "metainfo", METAINFO)],
                               capture_output=True, text=True, timeout=60)
            check(p.returncode == 0, f"appstreamcli validate: {p.stdout}{p.stderr}")

        # The installed game finds its pack in share/brawler, beside nothing of the build tree.
        p = subprocess.run([exe, "--headless", "--script", "-"], input="frames 2\ndump missing\n",
                           capture_output=True, text=True, timeout=120)
        check(p.returncode == 0, f"the installed game: exit {p.returncode}: {p.stderr}")
        missing = json.loads(p.stdout.splitlines()[-1])
        check(missing == [], f"the installed game finds its resources: {p.stdout}")


if __name__ == "__main__":
    main(sys.argv[1])
