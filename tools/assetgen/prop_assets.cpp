// The props' and the coin counter's sheets: the eighteen props standing and breaking (crates,
// barrels, oil drums, cardboard boxes, bins and tyre stacks), the car in its four damage
// pictures, the car's sparks, smoke and fire, the counter flash, and the two skeletal effects
// a prop shows (hit spark, blast). A prop is built of pieces (planks, staves, lids, tyres)
// that fly apart and settle as debris over its breaking frames, so every frame differs and a
// broken prop lies where it stood. Nothing carries text.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "canvas.h"
#include "colour.h"
#include "common/FrameName.h"
#include "generators.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kBoxW = 200;
constexpr int kBoxH = 180;
// The prop's anchor is 0.3 of the height up and its shadow 50 below that: the base stands
// on the shadow's centre line.
constexpr double kBoxGround = kBoxH - 5;
// The car effects sit at (160, 180..200) of the car's picture, so the car is larger. Its
// shadow, scaled 1.6, lies 43 above the picture's bottom.
constexpr int kCarW = 340;
constexpr int kCarH = 260;
constexpr double kCarGround = kCarH - 42;
constexpr int kBreakFrames = 8;

struct P2 {
    double x = 0, y = 0;
};

using Corners = std::vector<std::pair<float, float>>;

// One shape of a piece, in the piece's own frame (centred, y down).
struct Part {
    std::vector<P2> corners; // a convex outline; empty for an ellipse
    P2 centre;
    double rx = 0, ry = 0;
    Rgba colour;
    bool rimmed = true;
};

// A rigid bit of a prop: drawn at rest to make the whole, thrown and spun to break it.
struct Piece {
    P2 at; // rest position of its centre, in the frame
    double angle = 0;
    std::vector<Part> parts;
    P2 throwBy;        // speed at the moment of breaking, pixels over the breaking frames
    double spin = 0;   // turns over the breaking frames
    double lie = 6;    // half its thickness when it lands flat
    double flatAt = 0; // the turn at which it lies flat: tall pieces fall on their side
};

Part box(double cx, double cy, double w, double h, Rgba colour, bool rimmed = true) {
    return {{{cx - w / 2, cy - h / 2},
             {cx + w / 2, cy - h / 2},
             {cx + w / 2, cy + h / 2},
             {cx - w / 2, cy + h / 2}},
            {},
            0,
            0,
            colour,
            rimmed};
}

Part oval(double cx, double cy, double rx, double ry, Rgba colour, bool rimmed = true) {
    return {{}, {cx, cy}, rx, ry, colour, rimmed};
}

// A line of the given thickness between two points of the piece.
Part bar(P2 a, P2 b, double thick, Rgba colour) {
    const double dx = b.x - a.x, dy = b.y - a.y, len = std::max(1e-6, std::hypot(dx, dy));
    const double nx = -dy / len * thick / 2, ny = dx / len * thick / 2;
    return {{{a.x + nx, a.y + ny}, {b.x + nx, b.y + ny}, {b.x - nx, b.y - ny}, {a.x - nx, a.y - ny}},
            {},
            0,
            0,
            colour,
            false};
}

// A fixed pseudo-random number in [0, 1) for a prop and a piece: the same every run.
double jitter(int kind, int piece, int salt) {
    unsigned h = static_cast<unsigned>(kind * 73856093) ^ static_cast<unsigned>(piece * 19349663) ^
                 static_cast<unsigned>(salt * 83492791);
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return (h % 10000) / 10000.0;
}

Piece pieceAt(double x, double y) {
    Piece p;
    p.at = {x, y};
    return p;
}

// Adds a piece with how it flies when the prop breaks.
void addPiece(std::vector<Piece>& ps, Piece p, P2 throwBy, double spin, double lie, double flatAt = 0) {
    p.throwBy = throwBy;
    p.spin = spin;
    p.lie = lie;
    p.flatAt = flatAt;
    ps.push_back(std::move(p));
}

enum class Shape { Crate, Barrel, Drum, Cardboard, Bin, Tyres };

struct PropLook {
    Shape shape = Shape::Crate;
    Rgba main{180, 130, 70};
    Rgba trim{110, 75, 40};
};

// clang-format off
// Kinds 1 and 2 stand in stage 1, 6 in stage 2, 15 and 16 in stage 3.
const PropLook kProps[19] = {
    {},
    {Shape::Crate, {196, 148, 86}, {120, 82, 44}},
    {Shape::Barrel, {160, 100, 55}, {70, 70, 78}},
    {Shape::Drum, {200, 50, 40}, {240, 240, 235}},
    {Shape::Cardboard, {200, 160, 105}, {230, 215, 170}},
    {Shape::Bin, {120, 130, 135}, {80, 88, 92}},
    {Shape::Drum, {40, 90, 180}, {250, 250, 250}},
    {Shape::Crate, {140, 98, 60}, {80, 55, 30}},
    {Shape::Tyres, {45, 45, 50}, {150, 150, 160}},
    {Shape::Barrel, {120, 75, 45}, {60, 60, 66}},
    {Shape::Drum, {60, 140, 70}, {240, 220, 60}},
    {Shape::Crate, {110, 125, 70}, {60, 70, 40}},
    {Shape::Bin, {60, 120, 70}, {40, 80, 50}},
    {Shape::Cardboard, {225, 220, 205}, {190, 60, 50}},
    {Shape::Tyres, {40, 40, 44}, {220, 190, 60}},
    {Shape::Crate, {170, 120, 70}, {150, 155, 165}},
    {Shape::Drum, {230, 190, 40}, {30, 30, 30}},
    {Shape::Barrel, {175, 115, 65}, {150, 110, 50}},
    {Shape::Crate, {205, 165, 110}, {140, 100, 60}},
};
// clang-format on

// Pieces a prop breaks into, their rest places with the base on the ground at x = mid.
std::vector<Piece> piecesOf(const PropLook& look, double mid, double ground) {
    std::vector<Piece> ps;
    const Rgba main = look.main, trim = look.trim, dark = shade(main, 0.7);
    switch (look.shape) {
    case Shape::Crate: {
        const double w = 116, h = 104, top = ground - h;
        for (int k = 0; k < 4; ++k) {
            Piece p = pieceAt(mid, top + h / 8 + k * h / 4);
            p.parts.push_back(box(0, 0, w - 24, h / 4 - 3, k % 2 ? shade(main, 0.93) : main));
            p.parts.push_back(bar({-40, -4}, {-10, -3}, 1.5, shade(main, 0.75)));
            p.parts.push_back(bar({6, 4}, {38, 3}, 1.5, shade(main, 0.75)));
            addPiece(ps, p, {(k % 2 ? 1 : -1) * (40.0 + 30 * k), -150.0 - 40 * (3 - k)}, (k % 2 ? 0.6 : -0.5),
                     h / 8 - 1);
        }
        for (int side = -1; side <= 1; side += 2) {
            Piece p = pieceAt(mid + side * (w / 2 - 8), ground - h / 2);
            p.parts.push_back(box(0, 0, 16, h, trim));
            for (int n = 0; n < 4; ++n)
                p.parts.push_back(oval(0, -h / 2 + h / 8 + n * h / 4, 2.2, 2.2, shade(trim, 0.5), false));
            addPiece(ps, p, {side * 120.0, -120}, side * 1.4, 8, kPi / 2);
        }
        Piece brace = pieceAt(mid, ground - h / 2);
        brace.parts.push_back(bar({-(w / 2 - 16), h / 2 - 8}, {w / 2 - 16, -h / 2 + 8}, 14, dark));
        brace.parts.back().rimmed = true;
        addPiece(ps, brace, {25, -220}, -1.1, 7, std::atan2(h - 16, w - 32));
        break;
    }
    case Shape::Barrel: {
        const double w = 92, h = 116, top = ground - h;
        const int staves = 6;
        for (int k = 0; k < staves; ++k) {
            const double u = (k + 0.5) / staves - 0.5; // -0.5 .. 0.5 across
            const double sw = w / staves * (1 - 0.5 * u * u);
            Piece p = pieceAt(mid + u * w * (1 - 0.25 * u * u * 4), ground - h / 2);
            const double bulge = 5 * (1 - 4 * u * u);
            p.parts.push_back({{{-sw / 2 + 2, -h / 2},
                                {sw / 2 - 2, -h / 2},
                                {sw / 2 + bulge * 0.3, 0},
                                {sw / 2 - 2, h / 2},
                                {-sw / 2 + 2, h / 2},
                                {-sw / 2 - bulge * 0.3, 0}},
                               {},
                               0,
                               0,
                               k % 2 ? main : shade(main, 0.9)});
            for (double band : {-0.36, 0.0, 0.36})
                p.parts.push_back(box(0, band * h, sw + 1, 7, trim, false));
            addPiece(ps, p, {u * 360, -130 - 60 * (1 - std::fabs(u))}, u * 2.6, sw / 2 - 2, kPi / 2);
        }
        Piece lid = pieceAt(mid, top + 4);
        lid.parts.push_back(oval(0, 0, w / 2 - 6, 7, shade(main, 1.15)));
        addPiece(ps, lid, {-40, -260}, 1.8, 5);
        break;
    }
    case Shape::Drum: {
        const double w = 84, h = 112;
        Piece body = pieceAt(mid, ground - h / 2);
        body.parts.push_back(box(0, 0, w, h, main));
        body.parts.push_back(box(-w / 4, 0, 9, h - 6, withAlpha(kWhite, 70), false));
        body.parts.push_back(box(0, 2, w, 22, trim));
        for (double rib : {-0.3, 0.3})
            body.parts.push_back(box(0, rib * h, w + 4, 6, shade(main, 0.6)));
        addPiece(ps, body, {0, 0}, 0, h / 2);
        Piece lid = pieceAt(mid, ground - h - 3);
        lid.parts.push_back(oval(0, 0, w / 2 + 2, 7, shade(main, 0.8)));
        lid.parts.push_back(oval(w / 5, -1, 6, 2.5, shade(main, 0.5), false));
        addPiece(ps, lid, {70, -300}, 2.2, 5);
        break;
    }
    case Shape::Cardboard: {
        const double w = 108, h = 82;
        for (int side = -1; side <= 1; side += 2) {
            Piece p = pieceAt(mid + side * w / 4, ground - h / 2);
            p.parts.push_back(box(0, 0, w / 2, h, side < 0 ? main : shade(main, 0.9)));
            p.parts.push_back(box(-side * (w / 4 - 4), 0, 8, h, shade(main, 0.8), false));
            p.parts.push_back(box(0, -h / 2 + 8, w / 2, 14, trim, false));
            addPiece(ps, p, {side * 90.0, -110}, side * 0.9, w / 4, kPi / 2);
        }
        for (int side = -1; side <= 1; side += 2) {
            Piece flap = pieceAt(mid + side * w / 4, ground - h - 3);
            flap.parts.push_back(box(0, 0, w / 2, 8, shade(main, 1.08)));
            addPiece(ps, flap, {side * 60.0, -240}, -side * 1.6, 4);
        }
        break;
    }
    case Shape::Bin: {
        const double w = 80, h = 100;
        Piece can = pieceAt(mid, ground - h / 2);
        can.parts.push_back(
            {{{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2 - 8, h / 2}, {-w / 2 + 8, h / 2}}, {}, 0, 0, main});
        for (int k = -2; k <= 2; ++k)
            can.parts.push_back(bar({k * 14.0, -h / 2 + 8}, {k * 12.0, h / 2 - 6}, 3, shade(main, 0.75)));
        addPiece(ps, can, {-40, -60}, -0.25, w / 2 - 4);
        Piece lid = pieceAt(mid, ground - h - 6);
        lid.parts.push_back(oval(0, 0, w / 2 + 6, 9, trim));
        lid.parts.push_back(box(0, -10, 22, 7, shade(trim, 0.7)));
        addPiece(ps, lid, {90, -280}, 2.0, 8);
        for (int k = 0; k < 5; ++k) {
            Piece bit = pieceAt(mid - 10 + 6 * k, ground - h + 14);
            const Rgba junk[] = {
                {230, 220, 200}, {90, 160, 80}, {200, 70, 60}, {240, 200, 80}, {170, 170, 190}};
            bit.parts.push_back(box(0, 0, 12 + 3 * (k % 3), 8 + 2 * (k % 2), junk[k]));
            addPiece(ps, bit, {60 + 35.0 * k, -140 - 25.0 * (k % 3)}, 1.5 + 0.5 * k, 4);
        }
        break;
    }
    case Shape::Tyres: {
        const double w = 104, t = 30;
        for (int k = 0; k < 3; ++k) {
            Piece tyre = pieceAt(mid + (k == 1 ? 4 : -3), ground - t / 2 - k * (t - 2));
            tyre.parts.push_back(oval(0, 0, w / 2, t / 2, main));
            tyre.parts.push_back(oval(0, -2, w / 2 - 16, t / 2 - 9, shade(main, 0.55), false));
            for (int n = -3; n <= 3; ++n)
                tyre.parts.push_back(bar({n * 13.0 - 3, t / 2 - 4}, {n * 13.0 + 3, t / 2 - 1}, 2.5, trim));
            addPiece(ps, tyre, {(k == 1 ? 1 : -1) * (50.0 + 40 * k), -60.0 - 50 * k}, 0, t / 2);
        }
        break;
    }
    }
    return ps;
}

// Where piece k of a prop is at t (0 whole, 1 settled): thrown, falling, and lying flat once
// it lands. Pieces stay in the frame.
std::pair<P2, double> placeOf(const Piece& p, int kind, int k, double t, double ground, double width) {
    if (t <= 0) return {p.at, p.angle};
    const double g = 900;
    const double vx = p.throwBy.x * (0.8 + 0.4 * jitter(kind, k, 1)), vy = p.throwBy.y;
    const double spin = p.spin * (0.8 + 0.4 * jitter(kind, k, 2)) * 2 * kPi * 0.25;
    // The time it lands: the centre comes down to its resting height.
    const double floorY = ground - p.lie;
    const double a = 0.5 * g, b = vy, c = p.at.y - floorY;
    const double disc = b * b - 4 * a * c;
    const double land = disc > 0 ? (-b + std::sqrt(disc)) / (2 * a) : 0;
    const double tt = std::min(t, std::max(land, 0.0));
    P2 at{p.at.x + vx * tt + 0.3 * vx * std::max(0.0, t - land) * (1 - t), p.at.y + vy * tt + a * tt * tt};
    double angle = p.angle + spin * tt;
    if (t >= land && land > 0) {
        // Landed: it settles flat, the way it fell.
        const double flat = p.flatAt + std::round((angle - p.flatAt) / kPi) * kPi;
        angle = flat + (angle - flat) * std::max(0.0, 1 - (t - land) * 6);
        at.y = floorY;
    }
    at.x = std::clamp(at.x, 12.0, width - 12.0);
    at.y = std::min(at.y, floorY);
    return {at, angle};
}

void drawPiece(Canvas& c, const Piece& p, P2 at, double angle) {
    const double ca = std::cos(angle), sa = std::sin(angle);
    auto place = [&](P2 q) {
        return std::pair<float, float>(static_cast<float>(at.x + q.x * ca - q.y * sa),
                                       static_cast<float>(at.y + q.x * sa + q.y * ca));
    };
    for (const Part& part : p.parts) {
        const float rim = part.rimmed ? 2.0f : 0.0f;
        if (part.corners.empty()) {
            const auto [x, y] = place(part.centre);
            c.fillEllipse(x, y, static_cast<float>(part.rx), static_cast<float>(part.ry),
                          static_cast<float>(angle), part.colour, rim, kInk);
            continue;
        }
        Corners corners;
        for (const P2& q : part.corners)
            corners.push_back(place(q));
        c.fillConvex(corners, part.colour, rim, kInk);
    }
}

// Step 0 of steps is the whole prop; a breaking sheet starts one step in.
void drawProp(Canvas& c, int kind, int step, int steps) {
    const PropLook& look = kProps[std::clamp(kind, 1, 18)];
    const double ground = kBoxGround, mid = c.width() / 2.0;
    const double t = steps > 1 ? static_cast<double>(step + 1) / steps : 0;
    const std::vector<Piece> pieces = piecesOf(look, mid, ground);
    if (t > 0 && look.shape == Shape::Drum) {
        // A drum does not shatter: it spills and crumples.
        const double spill = std::min(1.0, t * 1.6);
        c.fillEllipse(static_cast<float>(mid + 24 * spill), static_cast<float>(ground - 2),
                      static_cast<float>(20 + 60 * spill), static_cast<float>(4 + 5 * spill), 0,
                      withAlpha(shade(look.main, 0.35), 210));
    }
    for (std::size_t k = 0; k < pieces.size(); ++k) {
        const Piece& p = pieces[k];
        auto [at, angle] = placeOf(p, kind, static_cast<int>(k), t, ground, c.width());
        if (t > 0 && look.shape == Shape::Drum && k == 0) {
            // The body's crumple: it leans and sinks.
            Piece squashed = p;
            const double sink = 0.5 * std::min(1.0, t * 1.5);
            for (Part& part : squashed.parts)
                for (P2& q : part.corners)
                    q = {q.x * (1 + 0.25 * sink) + (q.y < 0 ? 10 * sink : 0), q.y * (1 - sink)};
            at.y = ground - 56 * (1 - sink);
            drawPiece(c, squashed, at, -0.12 * sink);
            continue;
        }
        drawPiece(c, p, at, angle);
    }
    if (t > 0 && t < 0.9) {
        // Dust kicked up at the base, spreading and thinning.
        for (int k = -2; k <= 2; ++k) {
            const double r = 14 + 30 * t;
            c.fillEllipse(static_cast<float>(mid + k * (18 + 30 * t)),
                          static_cast<float>(ground - 10 - 20 * t), static_cast<float>(r),
                          static_cast<float>(r * 0.7f), 0, withAlpha({200, 190, 170}, 110 * (1 - t / 0.9)));
        }
    }
}

// The car by damage stage 1..4: dents and a cracked windscreen, then smashed glass and a
// crumpled bonnet, then a burnt-out wreck on flat tyres.
void drawCar(Canvas& c, int stage) {
    const double ground = kCarGround, mid = c.width() / 2.0;
    const double burnt = stage == 4 ? 1.0 : 0.0;
    const Rgba paint = mix({200, 40, 40}, {45, 40, 40}, burnt);
    const Rgba glass = stage >= 3 ? Rgba{40, 50, 60} : Rgba{170, 215, 240};
    const float sag = stage == 4 ? 10.0f : 0.0f; // flat tyres
    const float base = static_cast<float>(ground - 30 + sag);
    auto at = [&](double x, double y) {
        return std::pair<float, float>(static_cast<float>(mid + x), base - static_cast<float>(y));
    };
    // Body: the lower shell, the cabin, the bonnet bent up once crumpled.
    const double crumple = stage >= 3 ? 14 : 0;
    c.fillConvex({at(-150, 8), at(150, 8), at(152, 44), at(138, 62 + crumple), at(60, 70), at(-150, 68)},
                 paint, 2.5f, kInk);
    c.fillConvex({at(-95, 66), at(48, 66), at(18, 122), at(-70, 122)}, shade(paint, 0.9), 2.5f, kInk);
    c.fillConvex({at(-84, 72), at(-30, 72), at(-30, 114), at(-64, 114)}, glass, 1.5f, kInk);
    c.fillConvex({at(-22, 72), at(38, 72), at(14, 114), at(-22, 114)}, glass, 1.5f, kInk);
    if (stage == 2) {
        for (int k = 0; k < 4; ++k)
            c.fillConvex({at(8, 96), at(10 + 8 * k, 76 + 9 * k), at(12 + 8 * k, 77 + 9 * k)}, kWhite);
    }
    c.fillRect(static_cast<int>(mid - 150), static_cast<int>(base - 36), 300, 3, shade(paint, 0.6));
    // Lights and bumpers; the front bumper is gone once crumpled.
    c.fillEllipse(at(144, 50).first, at(144, 50).second, 7, 6, 0,
                  stage >= 3 ? Rgba{60, 60, 60} : Rgba{255, 240, 170}, 1.5f, kInk);
    c.fillEllipse(at(-146, 50).first, at(-146, 50).second, 5, 6, 0, {220, 40, 30}, 1.5f, kInk);
    if (stage < 3)
        c.fillConvex({at(136, 4), at(158, 4), at(158, 20), at(136, 20)}, {160, 160, 170}, 1.5f, kInk);
    c.fillConvex({at(-158, 4), at(-136, 4), at(-136, 20), at(-158, 20)}, {160, 160, 170}, 1.5f, kInk);
    // Dents and scorch marks, more with each stage.
    for (int d = 1; d < stage; ++d)
        for (int k = 0; k < 2; ++k) {
            const auto [x, y] = at(-110 + 70 * k + 40 * d, 30 + 9 * ((d + k) % 3));
            c.fillEllipse(x, y, 11.0f + 3 * d, 6.0f + d, 0.3f * k, withAlpha(shade(paint, 0.45), 200));
        }
    if (stage == 4)
        for (int k = 0; k < 6; ++k) {
            const auto [x, y] = at(-130 + 50 * k, 50 + 20 * (k % 2));
            c.fillEllipse(x, y, 24, 12, 0.2f * k, withAlpha({15, 12, 12}, 170));
        }
    // Wheels: tyre, hubcap, and a flat bottom on the wreck.
    for (double wx : {-96.0, 96.0}) {
        const float x = static_cast<float>(mid + wx), y = static_cast<float>(ground - 30);
        c.fillEllipse(x, y + sag / 2, 31, 31 - sag / 2, 0, {28, 28, 30}, 2.5f, kInk);
        c.fillEllipse(x, y + sag / 2, 15, 15 - sag / 3, 0,
                      stage == 4 ? Rgba{70, 60, 55} : Rgba{190, 190, 200}, 1.5f, kInk);
    }
}

// A burst that grows and fades with its index: sparks, smoke, fire and the heavy burst.
void drawBurst(Canvas& c, Rgba core, int step, int steps) {
    const double t = steps > 1 ? static_cast<double>(step) / (steps - 1) : 0;
    const int cx = c.width() / 2, cy = c.height() / 2;
    const int r = static_cast<int>((0.25 + 0.7 * t) * std::min(cx, cy));
    const std::uint8_t a = static_cast<std::uint8_t>(230 - 150 * t);
    c.fillCircle(cx, cy, r, {core.r, core.g, core.b, a});
    c.fillCircle(cx, cy, std::max(2, r / 3), {255, 255, 230, a});
}

bool sheet(const fs::path& out, const std::string& stem, const std::string& prefix, int frames, int w, int h,
           const std::function<void(Canvas&, int)>& draw) {
    std::vector<std::string> names;
    for (int i = 1; i <= frames; ++i)
        names.push_back(frameName(prefix, i));
    if (writeSheet(out / (stem + ".plist"), stem + ".png", names, w, h, draw)) return true;
    std::fprintf(stderr, "prop assets: cannot write %s.plist\n", stem.c_str());
    return false;
}

// The counter flash names its frames "chijinbi/0000" … "chijinbi/0011", with no ".png".
bool counterFlash(const fs::path& out) {
    std::vector<std::string> names;
    for (int i = 0; i < 12; ++i) {
        char name[32];
        std::snprintf(name, sizeof name, "chijinbi/%04d", i);
        names.push_back(name);
    }
    if (writeSheet(out / "chijinbi.plist", "chijinbi.png", names, 96, 96, [](Canvas& c, int i) {
            drawBurst(c, {255, 210, 60}, i, 12);
        }))
        return true;
    std::fprintf(stderr, "prop assets: cannot write chijinbi.plist\n");
    return false;
}

bool writeText(const fs::path& path, const std::string& text) {
    std::ofstream f(path, std::ios::binary);
    f << text;
    return static_cast<bool>(f);
}

// A one-piece skeletal effect: a star on the root bone that swells and fades once.
bool skeletalBurst(const fs::path& out, const std::string& folder, const std::string& stem,
                   const std::string& animation, int size, Rgba colour, double seconds) {
    const fs::path dir = out / folder;
    std::error_code ec;
    fs::create_directories(dir, ec);
    const int pad = 2, page = size + 2 * pad;
    Canvas canvas(page, page);
    Canvas piece(size, size);
    drawBurst(piece, colour, 0, 1);
    canvas.put(piece, pad, pad);
    if (!canvas.savePng(dir / (stem + ".png"))) {
        std::fprintf(stderr, "prop assets: cannot write %s.png\n", stem.c_str());
        return false;
    }
    const std::string s = std::to_string(size);
    const std::string atlas =
        "\n" + stem + ".png\nsize: " + std::to_string(page) + "," + std::to_string(page) +
        "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\nburst\n  rotate: false\n"
        "  xy: " +
        std::to_string(pad) + ", " + std::to_string(pad) + "\n  size: " + s + ", " + s + "\n  orig: " + s +
        ", " + s + "\n  offset: 0, 0\n  index: -1\n";
    char end[9];
    std::snprintf(end, sizeof end, "%02x%02x%02x00", colour.r, colour.g, colour.b);
    char start[9];
    std::snprintf(start, sizeof start, "%02x%02x%02xff", colour.r, colour.g, colour.b);
    const json doc = {
        {"skeleton",
         {{"hash", stem + "-placeholder"}, {"spine", "3.6.53"}, {"width", page}, {"height", page}}},
        {"bones", json::array({{{"name", "root"}}, {{"name", "burst"}, {"parent", "root"}}})},
        {"slots",
         json::array(
             {{{"name", "burst"}, {"bone", "burst"}, {"attachment", "burst"}, {"blend", "additive"}}})},
        {"skins",
         {{"default", {{"burst", {{"burst", {{"x", 0}, {"y", 0}, {"width", size}, {"height", size}}}}}}}}},
        {"animations",
         {{animation,
           {{"bones",
             {{"burst",
               {{"scale", json::array({{{"time", 0}, {"x", 0.4}, {"y", 0.4}},
                                       {{"time", seconds}, {"x", 1.4}, {"y", 1.4}}})}}}}},
            {"slots",
             {{"burst",
               {{"color", json::array({{{"time", 0}, {"color", start}},
                                       {{"time", seconds}, {"color", end}}})}}}}}}}}}};
    if (writeText(dir / (stem + ".atlas"), atlas) &&
        writeText(dir / (stem + ".json"), doc.dump(1, '\t') + "\n"))
        return true;
    std::fprintf(stderr, "prop assets: cannot write the skeleton of %s\n", stem.c_str());
    return false;
}

bool generate(const fs::path& out) {
    bool ok = true;
    for (int n = 1; n <= 18; ++n) {
        const std::string N = std::to_string(n);
        ok = sheet(out, "sstand_" + N, "s" + N + "01", 1, kBoxW, kBoxH,
                   [n](Canvas& c, int i) { drawProp(c, n, i, 1); }) &&
             ok;
        ok = sheet(out, "sdown_" + N, "s" + N + "05", kBreakFrames, kBoxW, kBoxH,
                   [n](Canvas& c, int i) { drawProp(c, n, i, kBreakFrames); }) &&
             ok;
    }
    for (int stage = 1; stage <= 4; ++stage) {
        const std::string S = std::to_string(stage);
        ok = sheet(out, "car" + S, "car" + S + "01", 1, kCarW, kCarH,
                   [stage](Canvas& c, int) { drawCar(c, stage); }) &&
             ok;
    }
    struct CarEffect {
        int number;
        int frames;
        Rgba colour;
    };
    // Sparks, smoke, fire and the heavy-damage burst.
    const CarEffect effects[] = {
        {1, 12, {255, 230, 120}}, {2, 12, {130, 130, 130}}, {3, 30, {255, 110, 30}}, {4, 10, {255, 60, 20}}};
    for (const CarEffect& e : effects) {
        const std::string N = std::to_string(e.number);
        ok = sheet(out, "careffect" + N, "careffect" + N + "01", e.frames, 128, 128,
                   [e](Canvas& c, int i) { drawBurst(c, e.colour, i, e.frames); }) &&
             ok;
    }
    ok = counterFlash(out) && ok;
    ok = skeletalBurst(out, "effectNew/common", "hitBig", "spell", 160, {255, 240, 180}, 0.3) && ok;
    ok = skeletalBurst(out, "effectNew/robot", "msiileBlast", "spell1", 256, {255, 120, 30}, 0.5) && ok;
    return ok;
}

} // namespace

static GeneratorRegistration reg("prop assets", &generate);
