// The skeletal effects (Spine JSON, text atlas and page picture in one folder): a pulsing
// shield, the hero's charge aura and skill bursts, a monster's slash arcs, the hit slash and
// the running dust. Each piece is a glowing shape on its own bone, turned, scaled and faded
// by the animations, so a frozen or mistimed effect shows at once.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "canvas.h"
#include "generators.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kPi = 3.14159265358979323846;

// Replaces the colour's own alpha with `a`, clamped to 0..1. Adding 0.5 before the cast rounds to
// nearest: 0.09 becomes 23.
Rgba alpha(Rgba c, double a) {
    return {c.r, c.g, c.b, static_cast<std::uint8_t>(std::clamp(a, 0.0, 1.0) * 255 + 0.5)};
}

// --- shapes, each inside its cell (x, y, w, h) of the page

void paintGlow(Canvas& c, int x, int y, int w, int h, Rgba col) {
    const int cx = x + w / 2, cy = y + h / 2;
    // The radius is that of the largest circle in the cell less a pixel. In a 128 cell it is 63,
    // and the twelve discs shrink from 63 to 5, so the centre lies under all of them and the rim
    // under one.
    const double r = std::min(w, h) / 2.0 - 1;
    // Stacked faint discs fall off towards the rim like a light.
    for (int k = 0; k < 12; ++k)
        c.fillCircle(cx, cy, static_cast<int>(r * (1 - k / 12.0)), alpha(col, 0.09));
    c.fillCircle(cx, cy, static_cast<int>(r * 0.22), alpha({255, 255, 255, 255}, 0.8));
}

void paintRing(Canvas& c, int x, int y, int w, int h, Rgba col, int thickness) {
    const int cx = x + w / 2, cy = y + h / 2;
    // The inset leaves room for the widest pass, which is twice `thickness`: a 128 cell with
    // thickness 3 gives a radius of 59.
    const double r = std::min(w, h) / 2.0 - thickness - 2;
    const int steps = 96;
    // Wide faint halo first, then the body, then a thin white core, so each lies over the one
    // before. Thickness 3 gives widths 6, 3 and 1; the max keeps the core at 1 for thinner rings.
    for (int pass = 0; pass < 3; ++pass) {
        const int t = pass == 0 ? thickness * 2 : pass == 1 ? thickness : std::max(1, thickness / 3);
        const Rgba ink = pass == 0   ? alpha(col, 0.25)
                         : pass == 1 ? alpha(col, 0.85)
                                     : alpha({255, 255, 255, 255}, 0.7);
        for (int i = 0; i < steps; ++i) {
            // Both ends come from the same formula with i and i + 1, so neighbouring segments
            // share a point and the last one closes the circle.
            const double a0 = 2 * kPi * i / steps, a1 = 2 * kPi * (i + 1) / steps;
            c.line(cx + static_cast<int>(std::lround(r * std::cos(a0))),
                   cy + static_cast<int>(std::lround(r * std::sin(a0))),
                   cx + static_cast<int>(std::lround(r * std::cos(a1))),
                   cy + static_cast<int>(std::lround(r * std::sin(a1))), t, ink);
        }
    }
}

void paintBubble(Canvas& c, int x, int y, int w, int h, Rgba col) {
    const int cx = x + w / 2, cy = y + h / 2;
    const double r = std::min(w, h) / 2.0 - 6;
    // The discs shrink only from 58 to 37 in a 128 cell, which leaves the middle evenly tinted and
    // softens just the rim, unlike the glow that falls off all the way. The ring drawn next has
    // radius 59 and so edges the film.
    for (int k = 0; k < 6; ++k)
        c.fillCircle(cx, cy, static_cast<int>(r * (1 - k / 14.0)), alpha(col, 0.06));
    paintRing(c, x, y, w, h, col, 3);
    // A highlight on the upper left makes it read as a sphere.
    for (int i = 0; i < 16; ++i) {
        // Canvas y grows downwards, so angles from 1.1 to 1.5 pi run from the left side up to the
        // top.
        const double a0 = kPi * (1.1 + 0.4 * i / 16), a1 = kPi * (1.1 + 0.4 * (i + 1) / 16);
        const double rr = r * 0.72;
        c.line(cx + static_cast<int>(rr * std::cos(a0)), cy + static_cast<int>(rr * std::sin(a0)),
               cx + static_cast<int>(rr * std::cos(a1)), cy + static_cast<int>(rr * std::sin(a1)), 4,
               alpha({255, 255, 255, 255}, 0.55));
    }
}

void paintStar(Canvas& c, int x, int y, int w, int h, Rgba col, int points) {
    const int cx = x + w / 2, cy = y + h / 2;
    const double r = std::min(w, h) / 2.0 - 2;
    for (int k = 0; k < 6; ++k)
        c.fillCircle(cx, cy, static_cast<int>(r * 0.5 * (1 - k / 6.0)), alpha(col, 0.12));
    for (int i = 0; i < points; ++i) {
        // The quarter turn back puts the first point straight up.
        const double a = 2 * kPi * i / points - kPi / 2;
        // Stars with more than four points get narrower rays, so that neighbours stay apart near
        // the centre.
        const double half = r * (points > 4 ? 0.1 : 0.14);
        const int tx = cx + static_cast<int>(std::lround(r * std::cos(a)));
        const int ty = cy + static_cast<int>(std::lround(r * std::sin(a)));
        // A vector at right angles to the ray. Added to and taken from the centre, it gives the
        // two base corners of the triangle whose tip is (tx, ty).
        const int px = static_cast<int>(std::lround(half * -std::sin(a)));
        const int py = static_cast<int>(std::lround(half * std::cos(a)));
        c.fillTriangle(cx + px, cy + py, cx - px, cy - py, tx, ty, alpha(col, 0.9));
    }
    // Painted last to cover the place where the ray bases meet. The extra pixel keeps a disc there
    // even in a tiny cell.
    c.fillCircle(cx, cy, static_cast<int>(r * 0.16) + 1, {255, 255, 255, 235});
}

// A crescent over the bottom middle of its cell, thick in the middle and sharp at the ends.
void paintArc(Canvas& c, int x, int y, int w, int h, Rgba col) {
    const double cx = x + w / 2.0, cy = y + h;
    // The circle is centred on the bottom edge and only its upper part is drawn. The margin of 10
    // holds half of the widest stroke: a 128 by 64 cell gives a radius of 54.
    const double r = std::min(w / 2.0, static_cast<double>(h)) - 10;
    const int steps = 48;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < steps; ++i) {
            const double u0 = static_cast<double>(i) / steps, u1 = static_cast<double>(i + 1) / steps;
            const double a0 = kPi * (1.1 + 0.8 * u0), a1 = kPi * (1.1 + 0.8 * u1);
            // The sine is taken at the middle of the segment, so the width swells from about 1 at
            // the ends to nearly 14 halfway, or nearly 5 for the white core of the second pass.
            const double thick = 1 + (pass == 0 ? 13 : 4) * std::sin(kPi * (u0 + u1) / 2);
            c.line(static_cast<int>(cx + r * std::cos(a0)), static_cast<int>(cy + r * std::sin(a0)),
                   static_cast<int>(cx + r * std::cos(a1)), static_cast<int>(cy + r * std::sin(a1)),
                   static_cast<int>(thick), pass == 0 ? alpha(col, 0.8) : alpha({255, 255, 255, 255}, 0.9));
        }
    }
}

// A horizontal blade: tapered at both ends.
void paintCut(Canvas& c, int x, int y, int w, int h, Rgba col) {
    const int cy = y + h / 2;
    const int steps = 40;
    for (int pass = 0; pass < 2; ++pass)
        for (int i = 0; i < steps; ++i) {
            const double u0 = static_cast<double>(i) / steps, u1 = static_cast<double>(i + 1) / steps;
            // The power below 1 fattens the curve, so the blade stays thick for longer and narrows
            // quickly at the tips: a sine of 0.5 becomes about 0.62. In a cell 32 high the
            // coloured pass peaks near 13 and the white one near 6.
            const double thick =
                1 + (pass == 0 ? h / 2.0 - 4 : h / 6.0) * std::pow(std::sin(kPi * (u0 + u1) / 2), 0.7);
            c.line(x + 4 + static_cast<int>(u0 * (w - 8)), cy, x + 4 + static_cast<int>(u1 * (w - 8)), cy,
                   static_cast<int>(thick), pass == 0 ? alpha(col, 0.7) : alpha({255, 255, 255, 255}, 0.95));
        }
}

void paintPuff(Canvas& c, int x, int y, int w, int h, Rgba col) {
    const int cx = x + w / 2, cy = y + h / 2;
    const double r = std::min(w, h) / 2.0;
    // Each row is an x offset, a y offset and a radius, all as fractions of r. Offset plus radius
    // stays under 0.76 in each row, so the lumps keep clear of the cell's edge; check this when
    // moving one.
    const double lumps[][3] = {{0, 0, 0.62}, {-0.3, 0.12, 0.42}, {0.28, -0.14, 0.44}, {0.16, 0.26, 0.36}};
    for (const auto& l : lumps)
        for (int k = 0; k < 8; ++k)
            c.fillCircle(cx + static_cast<int>(l[0] * r), cy + static_cast<int>(l[1] * r),
                         static_cast<int>(r * l[2] * (1 - k / 8.0)), alpha(col, 0.16));
}

// --- the Spine documents

std::string hex(Rgba c, double a) {
    // Eight hex digits and the terminator. The alpha digits come from `a`, and the colour's own
    // alpha is ignored: 255, 170, 60 at full strength gives ffaa3cff.
    char buf[9];
    std::snprintf(buf, sizeof buf, "%02x%02x%02x%02x", c.r, c.g, c.b,
                  static_cast<unsigned>(std::clamp(a, 0.0, 1.0) * 255 + 0.5));
    return buf;
}

using Keys2 = std::initializer_list<std::pair<double, double>>;
using Keys3 = std::initializer_list<std::array<double, 3>>;

// Pairs of seconds and degrees, the angle being relative to the bone's set-up pose. Keys have to
// be listed in rising time, since they are written out in the order given.
json rotateKeys(Keys2 keys) {
    json out = json::array();
    for (const auto& [t, a] : keys)
        out.push_back({{"time", t}, {"angle", a}});
    return out;
}

// Triples of time, x and y. These serve translate timelines and also scale timelines whose two
// axes differ, as in hitCut.
json xyKeys(Keys3 keys) {
    json out = json::array();
    for (const auto& k : keys)
        out.push_back({{"time", k[0]}, {"x", k[1]}, {"y", k[2]}});
    return out;
}

// Uniform scale keys.
json scaleKeys(Keys2 keys) {
    json out = json::array();
    for (const auto& [t, s] : keys)
        out.push_back({{"time", t}, {"x", s}, {"y", s}});
    return out;
}

// One tint for the whole timeline, with only the alpha changing from key to key. The slot colour
// multiplies the picture, so kWhite leaves the painted colours alone, while another tint lets one
// region serve several effects.
json fadeKeys(Rgba tint, Keys2 keys) {
    json out = json::array();
    for (const auto& [t, a] : keys)
        out.push_back({{"time", t}, {"color", hex(tint, a)}});
    return out;
}

const Rgba kWhite{255, 255, 255, 255};

// Collects the regions, bones, slots and timelines of one effect, then write() turns them into a
// picture, an atlas and a skeleton. Regions must be added before the pieces that show them,
// because piece() copies their size. Timelines can be filled in any order before write().
class Effect {
public:
    // The root goes in first because Spine expects a parent to come before its children in the
    // bone list; bone() keeps the order of the calls, so callers must do the same.
    Effect(std::string folder, std::string stem) : m_folder(std::move(folder)), m_stem(std::move(stem)) {
        m_bones.push_back({{"name", "root"}});
    }

    // The painter is only stored here and runs inside write(). The callers' lambdas capture local
    // colours by reference, so write() has to be called before those locals go out of scope.
    void region(const std::string& name, int w, int h,
                std::function<void(Canvas&, int, int, int, int)> paint) {
        m_regions.push_back({name, w, h, std::move(paint), 0, 0});
    }

    void bone(const std::string& name, const std::string& parent, double x, double y, double rotation = 0) {
        m_bones.push_back({{"name", name}, {"parent", parent}, {"x", x}, {"y", y}, {"rotation", rotation}});
    }

    // A bone with one slot of the same name showing a region, drawn in the order added.
    // Hidden in the set-up pose unless shown: animations bring in the pieces they use.
    // The picture sits attachX along the bone, turned by turn.
    void piece(const std::string& name, const std::string& region, const std::string& parent, double x,
               double y, bool shown, double attachX = 0, double turn = 0) {
        bone(name, parent, x, y);
        json slot = {{"name", name}, {"bone", name}, {"blend", "additive"}};
        // A slot without this entry starts empty, and showAt() fills it during an animation.
        if (shown) slot["attachment"] = region;
        m_slots.push_back(slot);
        // An unknown region name is not reported here; it yields a size of 0 by 0.
        const Region* r = find(region);
        m_skin[name][region] = {
            {"x", attachX}, {"y", 0}, {"rotation", turn}, {"width", r ? r->w : 0}, {"height", r ? r->h : 0}};
    }

    // Creates the missing levels on first use and returns a reference, so callers assign a
    // timeline such as "rotate" or "scale" straight into it. A misspelt bone name therefore makes
    // a new entry instead of an error.
    json& bones(const std::string& animation, const std::string& bone) {
        return m_animations[animation]["bones"][bone];
    }
    json& slots(const std::string& animation, const std::string& slot) {
        return m_animations[animation]["slots"][slot];
    }
    // The slot's region appears at time t.
    void showAt(const std::string& animation, const std::string& slot, const std::string& region, double t) {
        // Assigns a whole timeline of one key, so a second call for the same animation and slot
        // replaces the first.
        slots(animation, slot)["attachment"] = json::array({{{"time", t}, {"name", region}}});
    }

    bool write(const fs::path& out) {
        const fs::path dir = out / m_folder;
        std::error_code ec;
        // With an error code passed in, a failure to create the folder does not throw.
        fs::create_directories(dir, ec);
        const std::string page = m_stem + ".png";
        // Packing must come first: it sets the positions that both the painters and the atlas text
        // use.
        const int pageW = pack();
        int pageH = 0;
        for (const auto& r : m_regions)
            pageH = std::max(pageH, r.y + r.h + kPad);
        Canvas canvas(pageW, pageH);
        for (const auto& r : m_regions)
            r.paint(canvas, r.x, r.y, r.w, r.h);
        if (!canvas.savePng(dir / page)) return fail("cannot write " + (dir / page).string());

        std::string atlas = "\n" + page + "\nsize: " + std::to_string(pageW) + "," + std::to_string(pageH) +
                            "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
        // Nothing is trimmed or turned while packing, so the original size equals the packed size
        // and the offset is zero. The names here are the ones by which the skeleton's attachments
        // find their pictures.
        for (const auto& r : m_regions) {
            const std::string w = std::to_string(r.w), h = std::to_string(r.h);
            atlas += r.name + "\n  rotate: false\n  xy: " + std::to_string(r.x) + ", " + std::to_string(r.y) +
                     "\n  size: " + w + ", " + h + "\n  orig: " + w + ", " + h +
                     "\n  offset: 0, 0\n  index: -1\n";
        }
        if (!writeText(dir / (m_stem + ".atlas"), atlas)) return fail("cannot write the atlas of " + m_stem);

        // Bones and slots are arrays since their order matters: parents before children, and slots
        // from back to front. The skin and the animations are objects looked up by name.
        json doc = {{"skeleton",
                     {{"hash", m_stem + "-placeholder"},
                      {"spine", "3.6.53"},
                      {"width", pageW},
                      {"height", pageH},
                      {"images", "./images/"}}},
                    {"bones", m_bones},
                    {"slots", m_slots},
                    {"skins", {{"default", m_skin}}},
                    {"animations", m_animations}};
        if (!writeText(dir / (m_stem + ".json"), doc.dump(1, '\t') + "\n"))
            return fail("cannot write the skeleton of " + m_stem);
        return true;
    }

private:
    struct Region {
        std::string name;
        int w = 0, h = 0;
        std::function<void(Canvas&, int, int, int, int)> paint;
        int x = 0, y = 0;
    };
    // Empty pixels around each region, so that the linear filtering named in the atlas does not
    // blend in a neighbour's edge.
    static constexpr int kPad = 2;
    static constexpr int kMaxWidth = 512;

    // The pointer leads into m_regions and is valid only until the next region() call, which may
    // move the elements.
    const Region* find(const std::string& name) const {
        for (const auto& r : m_regions)
            if (r.name == name) return &r;
        return nullptr;
    }

    // Shelves left to right; returns the page width.
    int pack() {
        int x = kPad, y = kPad, shelf = 0, width = 0;
        for (auto& r : m_regions) {
            // The second test lets a region wider than the page stay on a still empty shelf. For
            // the hero's regions, the slash would end at 564 and opens a second shelf at y 132,
            // giving a page 434 wide.
            if (x + r.w + kPad > kMaxWidth && x > kPad) {
                x = kPad;
                y += shelf + kPad;
                shelf = 0;
            }
            r.x = x;
            r.y = y;
            x += r.w + kPad;
            shelf = std::max(shelf, r.h);
            width = std::max(width, x);
        }
        return width;
    }

    // Binary mode keeps the line ends the same on every platform. A file that could not be opened
    // also leaves the stream in a failed state, so the result covers that case.
    static bool writeText(const fs::path& path, const std::string& text) {
        std::ofstream f(path, std::ios::binary);
        f << text;
        return static_cast<bool>(f);
    }

    // Returns false so that write() can report and leave in one statement.
    bool fail(const std::string& why) const {
        std::fprintf(stderr, "assetgen: spine effect %s: %s\n", m_stem.c_str(), why.c_str());
        return false;
    }

    std::string m_folder;
    std::string m_stem;
    std::vector<Region> m_regions;
    json m_bones = json::array();
    json m_slots = json::array();
    // Slot name, then region name, then the placement of the picture on its bone.
    json m_skin = json::object();
    // Animation name, then "bones" or "slots", then the piece's name, then its timelines.
    json m_animations = json::object();
};

// The hero's shield: a bubble that breathes, a turning rim and a twinkle.
bool shield(const fs::path& out) {
    const Rgba blue{90, 200, 255, 255};
    Effect e("effectNew/dun_sc", "dun");
    e.region("bubble", 128, 128,
             [&](Canvas& c, int x, int y, int w, int h) { paintBubble(c, x, y, w, h, blue); });
    e.region("ring", 128, 128, [&](Canvas& c, int x, int y, int w, int h) {
        paintRing(c, x, y, w, h, {170, 235, 255, 255}, 2);
    });
    e.region("shine", 48, 48,
             [&](Canvas& c, int x, int y, int w, int h) { paintStar(c, x, y, w, h, blue, 4); });
    // Drawn in this order: the film at the back, the rim over it and the star on top. The star
    // sits about 42 from the centre at the upper left, close to the highlight painted on the
    // bubble.
    e.piece("bubble", "bubble", "root", 0, 0, true);
    e.piece("ring", "ring", "root", 0, 0, true);
    e.piece("shine", "shine", "root", -30, 30, true);

    // The loops of this effect last 1 s and end on the values they start with, so the repeat shows
    // no jump.
    e.bones("idle", "bubble")["scale"] = scaleKeys({{0, 1}, {0.5, 1.06}, {1, 1}});
    e.slots("idle", "bubble")["color"] = fadeKeys(kWhite, {{0, 0.8}, {0.5, 1}, {1, 0.8}});
    // Thirds of a turn: a half turn between keys would be ambiguous.
    e.bones("idle", "ring")["rotate"] = rotateKeys({{0, 0}, {1 / 3.0, -120}, {2 / 3.0, -240}, {1, -360}});
    // The rim shrinks while the bubble swells, so the two seem to breathe against each other.
    e.bones("idle", "ring")["scale"] = scaleKeys({{0, 1}, {0.5, 0.96}, {1, 1}});
    // The star repeats every quarter turn, so the loop joins up.
    e.bones("idle", "shine")["rotate"] = rotateKeys({{0, 0}, {0.5, 45}, {1, 90}});
    e.slots("idle", "shine")["color"] = fadeKeys(kWhite, {{0, 0.3}, {0.5, 1}, {1, 0.3}});
    return e.write(out);
}

// The hero's skills: a charge aura and three different bursts.
bool heroSkills(const fs::path& out) {
    const Rgba gold{255, 200, 80, 255};
    const Rgba pale{255, 245, 215, 255};
    Effect e("effectNew/alpha_01_tx", "tx");
    e.region("aura", 128, 128,
             [&](Canvas& c, int x, int y, int w, int h) { paintGlow(c, x, y, w, h, gold); });
    e.region("ring", 128, 128,
             [&](Canvas& c, int x, int y, int w, int h) { paintRing(c, x, y, w, h, gold, 3); });
    e.region("spark", 40, 40,
             [&](Canvas& c, int x, int y, int w, int h) { paintStar(c, x, y, w, h, pale, 4); });
    e.region("burst", 128, 128,
             [&](Canvas& c, int x, int y, int w, int h) { paintStar(c, x, y, w, h, pale, 8); });
    e.region("slash", 128, 64, [&](Canvas& c, int x, int y, int w, int h) {
        paintArc(c, x, y, w, h, {120, 200, 255, 255});
    });
    e.region("orb", 64, 64, [&](Canvas& c, int x, int y, int w, int h) {
        paintGlow(c, x, y, w, h, {190, 110, 255, 255});
    });

    e.piece("aura", "aura", "root", 0, 40, false);
    e.piece("charge", "ring", "root", 0, 40, false);
    // A bone without a picture. The three sparks hang from it about 50 out and a third of a turn
    // apart, so turning this one bone carries them all round.
    e.bone("orbit", "root", 0, 40);
    e.piece("spark1", "spark", "orbit", 0, 50, false);
    e.piece("spark2", "spark", "orbit", -43, -25, false);
    e.piece("spark3", "spark", "orbit", 43, -25, false);
    e.piece("burst", "burst", "root", 0, 40, false);
    e.piece("wave", "ring", "root", 0, 40, false);
    // The crescent is painted bulging upwards; turned by -90 it bulges to the right. Lying 40 out
    // from its bone, it swings along an arc when the bone turns.
    e.piece("slash", "slash", "root", 0, 40, false, 40, -90);
    e.piece("orb", "orb", "root", 20, 40, false);
    // A child of the orb, so it opens wherever the orb has flown, at x 160, and also takes on the
    // orb's scale. Fading the orb's slot does not fade it.
    e.piece("blast", "burst", "orb", 0, 0, false);

    // spell6: gathering power, looped while charging.
    e.showAt("spell6", "aura", "aura", 0);
    e.showAt("spell6", "charge", "ring", 0);
    for (const char* s : {"spark1", "spark2", "spark3"})
        e.showAt("spell6", s, "spark", 0);
    e.bones("spell6", "aura")["scale"] = scaleKeys({{0, 0.9}, {0.4, 1.1}, {0.8, 0.9}});
    e.slots("spell6", "aura")["color"] = fadeKeys(kWhite, {{0, 0.7}, {0.4, 1}, {0.8, 0.7}});
    // The ring closes in from 1.5 to 0.5. Its size does not match at the ends of the loop, but its
    // alpha is 0 there, which hides the jump back.
    e.bones("spell6", "charge")["scale"] = scaleKeys({{0, 1.5}, {0.8, 0.5}});
    e.slots("spell6", "charge")["color"] = fadeKeys(kWhite, {{0, 0}, {0.3, 1}, {0.8, 0}});
    // Steps of 120 degrees keep each turn below the ambiguous half, and 360 joins up with 0.
    e.bones("spell6", "orbit")["rotate"] = rotateKeys({{0, 0}, {0.8 / 3, 120}, {1.6 / 3, 240}, {0.8, 360}});
    for (const char* s : {"spark1", "spark2", "spark3"})
        e.slots("spell6", s)["color"] =
            fadeKeys(kWhite, {{0, 1}, {0.2, 0.4}, {0.4, 1}, {0.6, 0.4}, {0.8, 1}});

    // spell5: an orange star bursts out with a shock ring.
    e.showAt("spell5", "burst", "burst", 0);
    e.showAt("spell5", "wave", "ring", 0);
    e.bones("spell5", "burst")["scale"] = scaleKeys({{0, 0.3}, {0.25, 1.3}, {0.6, 1.6}});
    e.bones("spell5", "burst")["rotate"] = rotateKeys({{0, 0}, {0.6, 60}});
    // The burst is painted pale, so this tint makes it orange, and spell3 reuses the same region
    // in purple.
    e.slots("spell5", "burst")["color"] = fadeKeys({255, 170, 60, 255}, {{0, 1}, {0.25, 1}, {0.6, 0}});
    e.bones("spell5", "wave")["scale"] = scaleKeys({{0, 0.4}, {0.6, 2}});
    e.slots("spell5", "wave")["color"] = fadeKeys(kWhite, {{0, 1}, {0.6, 0}});

    // spell1: a blue crescent, bulging outwards, sweeps down in front of the hero.
    e.showAt("spell1", "slash", "slash", 0);
    // The first 90 degrees take 0.25 s and the last 30 take as long, so the stroke starts fast and
    // slows down.
    e.bones("spell1", "slash")["rotate"] = rotateKeys({{0, 60}, {0.25, -30}, {0.5, -60}});
    e.bones("spell1", "slash")["scale"] = scaleKeys({{0, 0.8}, {0.25, 1.2}, {0.5, 1.3}});
    e.slots("spell1", "slash")["color"] = fadeKeys(kWhite, {{0, 0}, {0.08, 1}, {0.5, 0}});

    // spell3: a purple orb flies forward and blows up.
    e.showAt("spell3", "orb", "orb", 0);
    // Translate keys add to the set-up position, so the orb travels from x 20 to 160.
    e.bones("spell3", "orb")["translate"] = xyKeys({{0, 0, 0}, {0.45, 140, 0}});
    e.bones("spell3", "orb")["scale"] = scaleKeys({{0, 0.5}, {0.45, 1}});
    // Stays at full strength until 0.45, when the blast appears, and is gone by 0.5, so the two
    // overlap briefly and leave no empty frame between them.
    e.slots("spell3", "orb")["color"] = fadeKeys(kWhite, {{0, 1}, {0.45, 1}, {0.5, 0}});
    e.showAt("spell3", "blast", "burst", 0.45);
    e.bones("spell3", "blast")["scale"] = scaleKeys({{0.45, 0.3}, {0.7, 1.4}});
    e.slots("spell3", "blast")["color"] = fadeKeys({200, 130, 255, 255}, {{0.45, 1}, {0.7, 0}});
    return e.write(out);
}

// The monster's attack: two red arcs cross, with a spark where they meet.
bool monsterSlash(const fs::path& out) {
    const Rgba red{255, 70, 50, 255};
    Effect e("effectNew/acemonster_03tx", "acemonster_03tx");
    e.region("slash", 128, 64, [&](Canvas& c, int x, int y, int w, int h) { paintArc(c, x, y, w, h, red); });
    e.region("spark", 40, 40, [&](Canvas& c, int x, int y, int w, int h) {
        paintStar(c, x, y, w, h, {255, 200, 160, 255}, 4);
    });
    // Both slashes show one region from the same pivot, but each has its own slot and bone, so
    // they can turn and fade separately.
    e.piece("slash1", "slash", "root", 0, 50, false, 40, -90);
    e.piece("slash2", "slash", "root", 0, 50, false, 40, -90);
    e.piece("spark", "spark", "root", 50, 50, false);

    e.showAt("attack_1", "slash1", "slash", 0);
    e.bones("attack_1", "slash1")["rotate"] = rotateKeys({{0, 50}, {0.22, -70}});
    e.bones("attack_1", "slash1")["scale"] = scaleKeys({{0, 0.9}, {0.22, 1.2}});
    e.slots("attack_1", "slash1")["color"] = fadeKeys(kWhite, {{0, 0}, {0.05, 1}, {0.3, 0}});
    e.showAt("attack_1", "slash2", "slash", 0.15);
    // Turns the opposite way to the first arc and starts while that one is still fading, which is
    // what makes them cross.
    e.bones("attack_1", "slash2")["rotate"] = rotateKeys({{0.15, -40}, {0.4, 80}});
    e.slots("attack_1", "slash2")["color"] = fadeKeys(kWhite, {{0.15, 0}, {0.2, 1}, {0.5, 0}});
    // The first arc passes the level of the spark, angle 0, at about 0.09 s and the second at
    // about 0.23 s, so the spark is visible across both passes.
    e.showAt("attack_1", "spark", "spark", 0.1);
    e.bones("attack_1", "spark")["scale"] = scaleKeys({{0.1, 0.4}, {0.3, 1.3}});
    e.slots("attack_1", "spark")["color"] = fadeKeys(kWhite, {{0.1, 1}, {0.35, 0}});
    return e.write(out);
}

// The hit mark: a blade stroke that shoots out and fades, with a flash, played once.
bool hitCut(const fs::path& out) {
    Effect e("effectNew/common", "hitCut");
    e.region("cut", 128, 32, [&](Canvas& c, int x, int y, int w, int h) {
        paintCut(c, x, y, w, h, {255, 250, 220, 255});
    });
    e.region("flash", 64, 64, [&](Canvas& c, int x, int y, int w, int h) {
        paintStar(c, x, y, w, h, {255, 230, 150, 255}, 4);
    });
    e.piece("cut", "cut", "root", 0, 0, false, 0, 25);
    e.piece("flash", "flash", "root", 0, 0, false);

    e.showAt("spell", "cut", "cut", 0);
    // The 25 degree tilt belongs to the picture and the stretch to the bone, so widening also
    // flattens the stroke: it stands near 67 degrees at 0.2 and near 21 at 1.2.
    e.bones("spell", "cut")["scale"] = xyKeys({{0, 0.2, 1}, {0.08, 1.2, 1}, {0.3, 1.4, 0.6}});
    e.slots("spell", "cut")["color"] = fadeKeys(kWhite, {{0, 1}, {0.12, 1}, {0.3, 0}});
    e.showAt("spell", "flash", "flash", 0);
    e.bones("spell", "flash")["scale"] = scaleKeys({{0, 0.5}, {0.1, 1.2}, {0.3, 1.4}});
    // Played once, so the turn need not end where it began.
    e.bones("spell", "flash")["rotate"] = rotateKeys({{0, 0}, {0.3, 45}});
    e.slots("spell", "flash")["color"] = fadeKeys(kWhite, {{0, 1}, {0.3, 0}});
    return e.write(out);
}

// Dust kicked up behind a runner: three puffs drift back, swell and fade, played once.
bool runFog(const fs::path& out) {
    Effect e("effectNew/runFog", "runFog");
    e.region("puff", 64, 64, [&](Canvas& c, int x, int y, int w, int h) {
        paintPuff(c, x, y, w, h, {210, 195, 170, 255});
    });
    e.piece("puff1", "puff", "root", 0, 0, false);
    e.piece("puff2", "puff", "root", -8, 4, false);
    e.piece("puff3", "puff", "root", 6, 2, false);

    // The puffs start 0.05 s apart and all end at 0.4. The timelines of each begin at the moment
    // its picture appears, so no part of the motion is lost while the slot is empty.
    e.showAt("spell", "puff1", "puff", 0);
    e.bones("spell", "puff1")["translate"] = xyKeys({{0, 0, 0}, {0.4, -40, 12}});
    e.bones("spell", "puff1")["scale"] = scaleKeys({{0, 0.4}, {0.4, 1.2}});
    e.slots("spell", "puff1")["color"] = fadeKeys(kWhite, {{0, 0.8}, {0.4, 0}});
    e.showAt("spell", "puff2", "puff", 0.05);
    e.bones("spell", "puff2")["translate"] = xyKeys({{0.05, 0, 0}, {0.4, -28, 22}});
    e.bones("spell", "puff2")["scale"] = scaleKeys({{0.05, 0.3}, {0.4, 1}});
    e.slots("spell", "puff2")["color"] = fadeKeys(kWhite, {{0.05, 0.7}, {0.4, 0}});
    e.showAt("spell", "puff3", "puff", 0.1);
    // The last puff moves fastest, 55 back in 0.3 s against 40 in 0.4 s for the first, which
    // spreads the cloud out.
    e.bones("spell", "puff3")["translate"] = xyKeys({{0.1, 0, 0}, {0.4, -55, 6}});
    e.bones("spell", "puff3")["scale"] = scaleKeys({{0.1, 0.3}, {0.4, 0.9}});
    e.slots("spell", "puff3")["color"] = fadeKeys(kWhite, {{0.1, 0.6}, {0.4, 0}});
    return e.write(out);
}

bool generateSpineEffects(const fs::path& out) {
    bool ok = true;
    // The maker is called before `ok` is tested, so one failed effect does not stop the others
    // from being written, yet the result still turns false.
    for (auto* make : {&shield, &heroSkills, &monsterSlash, &hitCut, &runFog})
        ok = make(out) && ok;
    return ok;
}

} // namespace

// Hands the function over by address while static objects are being constructed; nothing above
// calls it directly.
static GeneratorRegistration reg{"spine effects", &generateSpineEffects};
