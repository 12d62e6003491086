"""The skeletal effects of the resource pack: each skeleton, atlas and page is there, the
skeleton has the animations the game plays, every attachment's region is in the atlas and
every region lies inside its page, which is as large as the atlas says."""
import json
import os
import struct
import sys

from driver_support import check

brawler = sys.argv[1]
res = os.path.join(os.path.dirname(os.path.abspath(brawler)), "res")

EFFECTS = {
    "effectNew/dun_sc/dun": ["idle"],
    "effectNew/alpha_01_tx/tx": ["spell6", "spell5", "spell1", "spell3"],
    "effectNew/acemonster_03tx/acemonster_03tx": ["attack_1"],
    "effectNew/common/hitCut": ["spell"],
    "effectNew/runFog/runFog": ["spell"],
}
# How long each one-shot lasts, seconds; looped ones only need to be visibly long.
LENGTHS = {("effectNew/common/hitCut", "spell"): 0.3, ("effectNew/runFog/runFog", "spell"): 0.4}


def numbers(text, count, what):
    parts = [p.strip() for p in text.split(",")]
    check(len(parts) == count, f"{what}: {count} numbers in '{text}'")
    return [float(p) for p in parts]


def read_atlas(path):
    """Pages as {name: (w, h)} and regions as (name, page, x, y, w, h, rotated); both forms."""
    pages, regions = {}, []
    page = region = None
    with open(path, encoding="utf-8") as f:
        lines = f.read().split("\n")
    for raw in lines + [""]:
        line = raw.strip()
        if not line:
            page = region = None
            continue
        if ":" not in line:
            if page is None:
                page = line
                pages[page] = None
            else:
                region = {"name": line, "page": page, "rotated": False}
                regions.append(region)
            continue
        check(page is not None, f"{path}: a property before any page: {line}")
        key, value = (s.strip() for s in line.split(":", 1))
        if region is None:
            if key == "size":
                pages[page] = numbers(value, 2, f"{path} page size")
        elif key in ("xy", "size"):
            region[key] = numbers(value, 2, f"{path} {region['name']} {key}")
        elif key == "bounds":
            b = numbers(value, 4, f"{path} {region['name']} bounds")
            region["xy"], region["size"] = b[:2], b[2:]
        elif key == "rotate":
            check(value in ("true", "false", "90", "0"), f"{path} {region['name']}: rotate {value}")
            region["rotated"] = value in ("true", "90")
    return pages, regions


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    check(head[:8] == b"\x89PNG\r\n\x1a\n", f"{path} is a PNG")
    return struct.unpack(">II", head[16:24])


def keys_of(animation):
    for group in ("bones", "slots"):
        for timelines in animation.get(group, {}).values():
            for name, keys in timelines.items():
                yield group, name, keys


for stem, wanted in EFFECTS.items():
    json_path = os.path.join(res, stem + ".json")
    atlas_path = os.path.join(res, stem + ".atlas")
    check(os.path.isfile(json_path), f"{json_path} exists")
    check(os.path.isfile(atlas_path), f"{atlas_path} exists")
    with open(json_path, encoding="utf-8") as f:
        try:
            doc = json.load(f)
        except ValueError as e:
            sys.exit(f"FAILED: {json_path} is not JSON: {e}")

    animations = doc.get("animations", {})
    for name in wanted:
        check(name in animations, f"{stem}: animation {name} (has {sorted(animations)})")
        anim = animations[name]
        times = [k.get("time", 0) for _, _, keys in keys_of(anim) for k in keys]
        check(times, f"{stem} {name}: has keys")
        length = max(times)
        expected = LENGTHS.get((stem, name))
        if expected is not None:
            check(abs(length - expected) < 0.02, f"{stem} {name}: lasts {expected} s, not {length}")
        else:
            check(0.25 <= length <= 1.2, f"{stem} {name}: lasts {length} s")
        # Visibly animated: some bone moves, turns or scales, and some slot shows or fades.
        moving = [keys for group, kind, keys in keys_of(anim)
                  if group == "bones" and len({json.dumps({k: v for k, v in key.items() if k not in ("time", "curve")})
                                               for key in keys}) > 1]
        check(moving, f"{stem} {name}: a bone changes")
        check(any(group == "slots" for group, _, _ in keys_of(anim)), f"{stem} {name}: a slot changes")

    pages, regions = read_atlas(atlas_path)
    check(pages, f"{atlas_path}: has a page")
    folder = os.path.dirname(atlas_path)
    for page, size in pages.items():
        check(size is not None, f"{atlas_path}: page {page} has a size")
        picture = os.path.join(folder, page)
        check(os.path.isfile(picture), f"{picture} exists")
        check(tuple(png_size(picture)) == tuple(int(v) for v in size),
              f"{picture}: {png_size(picture)} as the atlas says {size}")
    names = set()
    for r in regions:
        check("xy" in r and "size" in r, f"{atlas_path}: region {r['name']} has bounds")
        (x, y), (w, h) = r["xy"], r["size"]
        if r["rotated"]:
            w, h = h, w
        pw, ph = pages[r["page"]]
        check(x >= 0 and y >= 0 and x + w <= pw and y + h <= ph,
              f"{atlas_path}: region {r['name']} at {x},{y} {w}x{h} inside {pw}x{ph}")
        names.add(r["name"])

    skins = doc.get("skins", {})
    default = skins.get("default", {}) if isinstance(skins, dict) else next(
        (s.get("attachments", {}) for s in skins if s.get("name") == "default"), {})
    for slot, attachments in default.items():
        for key, a in attachments.items():
            if a.get("type", "region") == "region":
                region = a.get("path", a.get("name", key))
                check(region in names, f"{stem}: attachment {slot}/{key} has its region {region} in the atlas")
print("ok")
