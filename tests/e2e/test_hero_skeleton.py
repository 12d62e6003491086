"""The generated hero skeleton: bones, animations, hit windows inside them, and skins present."""
import json
import os
import struct
import sys

from driver_support import check

res = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "res")

with open(os.path.join(res, "ytlds.csb"), encoding="utf-8") as f:
    doc = json.load(f)

check(doc.get("version") == 1, f"version 1: {doc.get('version')}")
duration = doc["duration"]
check(isinstance(duration, int) and duration > 0, f"a timeline: {duration}")

# Bones: the twelve skinned parts and the effect anchor, parents declared first.
names = [b["name"] for b in doc["bones"]]
wanted = {f"swk{i:02d}" for i in range(1, 13)} | {"tx"}
check(set(names) == wanted and len(names) == 13, f"13 bones: {names}")
seen = set()
for b in doc["bones"]:
    check(b.get("parent", "") == "" or b["parent"] in seen, f"{b['name']}: parent {b.get('parent')} first")
    seen.add(b["name"])
    frames = [k["frame"] for k in b.get("keys", [])]
    check(frames == sorted(set(frames)) and all(0 <= f <= duration for f in frames), f"{b['name']}: keys")

# Animations and the battle's hit windows, absolute frames.
windows = {
    "wait": [], "quicklyrun": [], "roleskill1": [], "roledefence1": [], "rolebehited2": [], "roledown": [],
    "attack1": [(7, 10)],
    "attack2": [(15, 19)],
    "attack3": [(27, 31)],
    "roleskill2": [(7, 9), (15, 18)],
    "legattack1": [(220, 256)],
    "armattack1": [(268, 275), (283, 290), (298, 305)],
    "roteattack": [(306, 362)],
    "attack5": [(510, 580)],
    "attackleg1": [(588, 590)],
    "attackleg2": [(605, 608), (617, 623)],
    "rolequickattack1": [(650, 670)],
    "rolequickattack2": [(688, 695)],
}
animations = {a["name"]: (a["start"], a["end"]) for a in doc["animations"]}
check(len(animations) == len(doc["animations"]), "animation names are unique")
check(set(animations) == set(windows), f"the 18 animations: {sorted(animations)}")
for name, (start, end) in animations.items():
    check(0 <= start < end <= duration, f"{name}: {start}..{end} on the timeline")
    for a, b in windows[name]:
        check(start <= a <= b <= end, f"{name}: hit window {a}-{b} inside {start}..{end}")
    # Every action moves something inside its own range.
    moving = any(len({(k.get("rotation"), tuple(k.get("position", ())))
                      for k in bone.get("keys", []) if start <= k["frame"] <= end}) > 1
                 for bone in doc["bones"])
    check(moving, f"{name} moves a bone")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n" and head[12:16] == b"IHDR", f"{path} is a PNG")
    return struct.unpack(">II", head[16:24])


# Pictures: the file's default skins and every hero's reskins.
pictures = [b["skin"] for b in doc["bones"] if b.get("skin")]
check(len(pictures) == 12, f"twelve default skins: {pictures}")
check({"role1/swk01_base.png", "role1/swk02_base.png"} <= set(pictures), "hero 1's own heads")
pictures += [f"swk{i:02d}.png" for i in range(3, 13)]
for folder in ("role2", "role3"):
    pictures += [f"{folder}/swk01.png"] + [f"{folder}/swk{i:02d}.png" for i in range(3, 13)]
for p in pictures:
    path = os.path.join(res, p)
    check(os.path.isfile(path), f"{p} exists in res")
    w, h = png_size(path)
    check(w > 0 and h > 0, f"{p}: {w}x{h}")
print("ok")
