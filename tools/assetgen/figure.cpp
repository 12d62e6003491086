/*
 * Turns a look and a pose into a picture of one side-view figure on a canvas. Joint positions are
 * worked out first, from the figure's pixel height; the body routines then read those joints and
 * append coloured capsules, ellipses and convex polygons to a shared list, back to front. Nothing
 * touches the canvas until the list is complete, because the ground line and the sideways shift
 * depend on the extent of the finished, turned shapes. Only then are they mapped to the screen and
 * filled in list order.
 */
#include "figure.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "colour.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Serves both as a point and as an offset. The axes are x forward and y up until the screen
// mapping at the very end flips y.
struct P2 {
    double x = 0, y = 0;
};

P2 operator+(P2 a, P2 b) {
    return {a.x + b.x, a.y + b.y};
}
P2 operator-(P2 a, P2 b) {
    return {a.x - b.x, a.y - b.y};
}
P2 operator*(P2 a, double k) {
    return {a.x * k, a.y * k};
}

// A unit vector at angle a from straight down, positive forward.
P2 limbDir(double a) {
    return {std::sin(a), -std::cos(a)};
}

// The figure is first laid out with y up and its feet at the origin, then turned, set on the
// ground and drawn; shapes keep that order, which is the drawing order.
struct Shape {
    // The kind decides which fields count: a capsule uses both points with a radius at each, an
    // ellipse uses a as its centre and ra, rb as half-axes, and a convex shape uses only corners.
    // Builder fills the fields by position in brace lists, so reordering them here would silently
    // change what those lists mean.
    enum Kind { Capsule, Ellipse, Convex } kind = Capsule;
    P2 a, b;
    double ra = 0, rb = 0, angle = 0; // capsule radii; ellipse radii and turn
    std::vector<P2> corners;
    Rgba colour;
    // Comes last and defaults to true, so the brace lists can leave it out; soft() clears it
    // afterwards. An unrimmed shape is also ignored when the ground height is found.
    bool rimmed = true;
};

// Collects shapes in the order of the calls, which becomes the painting order. Everything goes in
// through add(), so the hurt tint reaches eyes, weapons and glows as well as skin and cloth; the
// ink of the rims is passed at drawing time and stays untinted.
class Builder {
public:
    explicit Builder(double flash) : m_flash(flash) {}
    void capsule(P2 a, double ra, P2 b, double rb, Rgba c) { add({Shape::Capsule, a, b, ra, rb, 0, {}, c}); }
    void circle(P2 a, double r, Rgba c) { capsule(a, r, a, r, c); }
    void ellipse(P2 centre, double rx, double ry, double angle, Rgba c) {
        add({Shape::Ellipse, centre, {}, rx, ry, angle, {}, c});
    }
    void convex(std::vector<P2> corners, Rgba c) {
        add({Shape::Convex, {}, {}, 0, 0, 0, std::move(corners), c});
    }
    // Drawn without a rim: glows, shines and the like.
    void soft(P2 centre, double rx, double ry, Rgba c) {
        add({Shape::Ellipse, centre, {}, rx, ry, 0, {}, c});
        m_shapes.back().rimmed = false;
    }
    // Handed out as a mutable reference so that drawFigure can turn the shapes in place. It is
    // valid only as long as the builder lives.
    std::vector<Shape>& shapes() { return m_shapes; }

private:
    void add(Shape s) {
        // The hurt tint lightens every part towards a hot red.
        if (m_flash > 0) s.colour = mix(s.colour, {255, 120, 110, s.colour.a}, 0.65 * m_flash);
        m_shapes.push_back(std::move(s));
    }
    double m_flash;
    std::vector<Shape> m_shapes;
};

// Where the joints are, from the build and the pose.
struct Joints {
    double s = 0; // figure height in pixels
    P2 pelvis, waist, chest, shoulder, neck, head;
    double lean = 0, headR = 0, nod = 0;
    P2 frontElbow, frontHand, backElbow, backHand;
    double frontForearm = 0, backForearm = 0; // world angles, from down
    P2 frontKnee, frontAnkle, frontToe, backKnee, backAnkle, backToe;
};

// Works upwards and outwards from the pelvis, so each joint depends on those set before it. Build
// values are shares of s. Twice the head, the neck's 0.035 and the hips must add up to less than
// 1, or the torso length turns negative.
Joints layOut(const FigureLook& look, const Pose& pose, double s) {
    const Build& b = look.build;
    Joints j;
    j.s = s;
    j.headR = b.head * s;
    // The ankle height equals the radius drawLeg gives the heel, 0.8 of the leg radius, so a
    // straight leg puts the sole exactly at y = 0. Change both factors together.
    const double ankle = b.leg * s * 0.8;
    const double hipH = b.hips * s;
    const double thigh = 0.5 * (hipH - ankle), shin = thigh;
    const double neck = 0.035 * s;
    // The torso takes whatever height is left, so an upright figure measures exactly s. With head
    // 0.08 and hips 0.5 it gets 1 - 0.16 - 0.035 - 0.5 = 0.305 of s.
    const double torso = s - 2 * j.headR - neck - hipH;
    j.lean = b.hunch + pose.lean;
    j.nod = pose.nod;
    const P2 up{std::sin(j.lean), std::cos(j.lean)};
    // Limbs keep their lengths, so with straight legs the ankles sink as far as the pelvis and
    // drawFigure lifts an upright figure back by the same amount. A visible crouch needs bent legs
    // in the pose as well.
    j.pelvis = {0, hipH - pose.crouch * s};
    j.waist = j.pelvis + up * (0.14 * torso);
    j.chest = j.pelvis + up * (0.7 * torso);
    j.shoulder = j.pelvis + up * (0.9 * torso);
    j.neck = j.pelvis + up * (torso + neck * 0.5);
    const P2 headUp{std::sin(j.lean + j.nod), std::cos(j.lean + j.nod)};
    // The nod turns the head about the top of the neck rather than about its own centre, so the
    // skull stays attached when it tips.
    j.head = j.pelvis + up * (torso + neck) + headUp * j.headR;

    const double upper = 0.2 * s, fore = 0.19 * s;
    auto arm = [&](const Limb& l, P2& elbow, P2& hand, double& foreAngle) {
        // Arm swing is measured from the leaning torso, and the bend is added on top to give the
        // forearm's world angle. Legs take no lean, so bending the body forward leaves the stride
        // alone.
        const double a1 = j.lean + l.swing;
        elbow = j.shoulder + limbDir(a1) * upper;
        foreAngle = a1 + l.bend;
        hand = elbow + limbDir(foreAngle) * fore;
    };
    arm(pose.frontArm, j.frontElbow, j.frontHand, j.frontForearm);
    arm(pose.backArm, j.backElbow, j.backHand, j.backForearm);
    const double foot = 0.09 * s;
    auto leg = [&](const Limb& l, P2& knee, P2& ankleAt, P2& toe) {
        knee = j.pelvis + limbDir(l.swing) * thigh;
        const double shinAngle = l.swing + l.bend;
        ankleAt = knee + limbDir(shinAngle) * shin;
        // The foot follows only 0.3 of the shin's turn. A shin 0.5 rad forward lifts the toe by
        // 0.15 rad, which reads as a heel strike, while an upright shin leaves the foot flat.
        const double flat = 0.3 * shinAngle;
        toe = ankleAt + P2{std::cos(flat), std::sin(flat)} * foot;
    };
    leg(pose.frontLeg, j.frontKnee, j.frontAnkle, j.frontToe);
    leg(pose.backLeg, j.backKnee, j.backAnkle, j.backToe);
    return j;
}

// Turns counter-clockwise while y points up. Lean and nod count forward, which is clockwise for a
// figure facing +x, so callers negate them; tilt is passed as it is and tips the figure onto its
// back.
P2 rotate(P2 p, double a) {
    return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a)};
}

// Draws what the hand holds, with lengths as shares of the figure height and grip thickness from
// the build's arm. The angle is the forearm's world angle, so the weapon follows the arm and
// weaponTurn is added to that.
void drawWeapon(Builder& f, const FigureLook& look, const Pose& pose, const Joints& j, P2 hand,
                double angle) {
    const double s = j.s, arm = look.build.arm * s;
    const Rgba gear = look.colours.gear, dark = shade(gear, 0.6);
    const P2 d = limbDir(angle + pose.weaponTurn);
    // A quarter turn counter-clockwise from d: forward when the arm hangs straight down, up when
    // it points ahead. Offsets along it keep their side of the weapon as the arm swings.
    const P2 across{-d.y, d.x};
    switch (look.weapon) {
    case Weapon::None:
    // Drawn by drawArm instead, where the gun replaces the forearm and hand.
    case Weapon::GunArm:
        break;
    case Weapon::Knife:
        f.capsule(hand - d * (0.03 * s), arm * 0.4, hand, arm * 0.4, {60, 40, 30});
        f.convex({hand + across * (0.022 * s), hand + d * (0.14 * s), hand - across * (0.012 * s)}, gear);
        break;
    case Weapon::Bat:
        f.capsule(hand - d * (0.04 * s), arm * 0.45, hand + d * (0.32 * s), arm * 1.0, gear);
        break;
    case Weapon::Cleaver: {
        f.capsule(hand - d * (0.03 * s), arm * 0.45, hand + d * (0.1 * s), arm * 0.45, {70, 45, 30});
        // The edge leads a downward chop and faces forward when raised.
        const P2 a = hand + d * (0.08 * s), b = hand + d * (0.34 * s);
        const P2 w = across * (-0.15 * s);
        f.convex({a, b, b + w, a + w * 0.85}, gear);
        f.circle(a + d * (0.2 * s) + w * 0.7, 0.018 * s, dark);
        break;
    }
    case Weapon::Staff:
        f.capsule(hand - d * (0.34 * s), arm * 0.45, hand + d * (0.34 * s), arm * 0.45, gear);
        f.circle(hand + d * (0.34 * s), arm * 0.75, mix(gear, kWhite, 0.5));
        break;
    case Weapon::Claws:
        for (int k = -1; k <= 1; ++k) {
            const P2 dk = limbDir(angle + pose.weaponTurn + 0.32 * k);
            // The tip radius is in pixels, not a share of s, so claws stay pointed at any figure
            // size.
            f.capsule(hand, arm * 0.35, hand + dk * (0.1 * s), 0.5, gear);
        }
        break;
    case Weapon::Hammer: {
        f.capsule(hand - d * (0.08 * s), arm * 0.45, hand + d * (0.34 * s), arm * 0.45, {90, 60, 40});
        const P2 h = hand + d * (0.34 * s);
        const P2 w = across * (0.13 * s), l = d * (0.08 * s);
        f.convex({h - w - l, h + w - l, h + w + l, h - w + l}, gear);
        break;
    }
    case Weapon::Blades:
        f.capsule(hand, arm * 0.5, hand + d * (0.26 * s), 0.8, gear);
        break;
    case Weapon::Bomb: {
        // Offsets here are along the figure's axes, not d, so the fuse points up whatever the
        // forearm does. The ball reaches 0.065 - 0.05 = 0.015 of s below the hand's centre and so
        // overlaps the hand.
        const P2 c = hand + P2{0, 0.05 * s};
        f.circle(c, 0.065 * s, {40, 40, 48});
        f.soft(c + P2{-0.02 * s, 0.02 * s}, 0.02 * s, 0.014 * s, withAlpha(kWhite, 120));
        f.capsule(c + P2{0.03 * s, 0.05 * s}, 0.008 * s, c + P2{0.06 * s, 0.1 * s}, 0.006 * s,
                  {200, 170, 120});
        f.soft(c + P2{0.06 * s, 0.105 * s}, 0.022 * s, 0.022 * s, withAlpha(gear, 230));
        f.soft(c + P2{0.06 * s, 0.105 * s}, 0.01 * s, 0.01 * s, kWhite);
        break;
    }
    case Weapon::Rifle: {
        // Stock against the hip, barrel ahead: the gun is level whatever the arm does.
        const P2 aim = limbDir(kPi / 2 + pose.weaponTurn);
        f.convex({hand - aim * (0.13 * s) + P2{0, -0.05 * s}, hand - aim * (0.13 * s) + P2{0, 0.01 * s},
                  hand + P2{0, 0.015 * s}, hand + P2{0, -0.02 * s}},
                 {110, 70, 40});
        f.capsule(hand, 0.025 * s, hand + aim * (0.2 * s), 0.022 * s, dark);
        f.capsule(hand + aim * (0.18 * s), 0.012 * s, hand + aim * (0.34 * s), 0.012 * s, dark);
        if (pose.fire > 0) {
            // Lies just past the barrel, which ends at 0.34 of s plus its radius of 0.012. The
            // flash grows with pose.fire in both directions.
            const P2 muzzle = hand + aim * (0.36 * s);
            f.soft(muzzle + aim * (0.03 * s), 0.09 * s * pose.fire, 0.05 * s * pose.fire,
                   {255, 210, 80, 220});
            f.soft(muzzle + aim * (0.02 * s), 0.04 * s * pose.fire, 0.025 * s * pose.fire, {255, 255, 220});
        }
        break;
    }
    }
}

// Works in units of the head radius through at(), so one set of numbers fits any build. Order
// matters: hanging hair, hood and bandana tails, then the neck, then the skull and what sits on
// it.
void drawHead(Builder& f, const FigureLook& look, const Joints& j) {
    const double r = j.headR;
    const Colours& col = look.colours;
    const double a = j.lean + j.nod;
    // Points on the head in its own frame: x forward, y up.
    auto at = [&](double x, double y) { return j.head + rotate({x * r, y * r}, -a); };
    const Rgba skin = col.skin, hair = col.hair, gear = col.gear;

    // What hangs behind the head comes first.
    if (look.head == Head::LongHair) f.capsule(at(-0.3, 0.3), r * 1.0, at(-0.9, -2.6), r * 0.45, hair);
    if (look.head == Head::Hood) f.circle(at(-0.15, 0.15), r * 1.3, col.top);
    if (look.head == Head::Bandana)
        for (int k = 0; k < 2; ++k)
            f.capsule(at(-0.95, 0.4), r * 0.14, at(-1.5 - 0.2 * k, -0.05 - 0.35 * k), r * 0.08, col.top);

    f.capsule(j.shoulder, r * 0.42, j.neck, r * 0.42, shade(skin, 0.85));
    // A snout is a complete head of its own and returns early, so the round skull, ear, beard,
    // goggles and common eye below are never added to it.
    if (look.head == Head::Snout) {
        f.ellipse(at(0.2, 0.05), r * 1.0, r * 0.85, -a, skin);
        f.ellipse(at(0.95, -0.1), r * 0.95, r * 0.45, -a + 0.08, skin);
        f.ellipse(at(0.85, -0.45), r * 0.7, r * 0.22, -a - 0.05, shade(skin, 0.8));
        for (int k = 0; k < 4; ++k) {
            const double x = 0.45 + 0.32 * k;
            f.convex({at(x, -0.3), at(x + 0.16, -0.3), at(x + 0.08, -0.5)}, kWhite);
        }
        for (int k = 0; k < 4; ++k) {
            // The crest drops by the square of k, giving heights of 0.75, 0.70, 0.55 and 0.30, so
            // it falls away ever faster towards the brow.
            const double x = -0.9 + 0.35 * k, y = 0.75 - 0.05 * k * k;
            f.convex({at(x - 0.2, y - 0.1), at(x + 0.2, y), at(x - 0.15, y + 0.6)}, col.gear);
        }
        f.circle(at(0.35, 0.35), r * 0.2, {250, 230, 80});
        f.circle(at(0.4, 0.35), r * 0.09, kInk);
        return;
    }
    // Also a complete head that returns early. With no hair to paint, the hair colour serves for
    // the slit, the glow around it and the tip of the aerial.
    if (look.head == Head::Visor) {
        f.convex({at(-0.9, -0.8), at(0.9, -0.8), at(1.05, -0.2), at(1.0, 0.75), at(0.6, 1.05), at(-0.6, 1.05),
                  at(-1.0, 0.75)},
                 gear);
        f.capsule(at(0.05, 0.2), r * 0.2, at(0.95, 0.2), r * 0.2, hair);
        f.soft(at(0.6, 0.2), r * 0.55, r * 0.3, withAlpha(hair, 110));
        f.capsule(at(-0.4, 1.0), r * 0.06, at(-0.6, 1.7), r * 0.06, shade(gear, 0.7));
        f.circle(at(-0.6, 1.75), r * 0.14, hair);
        return;
    }
    f.circle(j.head, r, skin);
    // A nose and an ear make it a profile, facing the way the body does.
    f.circle(at(0.97, -0.1), r * 0.2, skin);
    f.circle(at(-0.35, -0.05), r * 0.17, shade(skin, 0.85));
    switch (look.head) {
    case Head::Spiky:
        for (int k = 0; k < 6; ++k) {
            // Angles run from forward over the crown to the back, 0.95 to 2.85 rad. Each spike is
            // 0.6 wide at its root but only 0.38 from the next, so the roots overlap and leave no
            // gaps; the tip sits 0.1 further round, which sweeps it back.
            const double t = 0.95 + 0.38 * k;
            const P2 base = at(0.85 * std::cos(t + 0.3), 0.85 * std::sin(t + 0.3));
            const P2 tip = at(1.75 * std::cos(t + 0.1), 1.75 * std::sin(t + 0.1));
            const P2 side = at(0.85 * std::cos(t - 0.3), 0.85 * std::sin(t - 0.3));
            f.convex({base, tip, side}, hair);
        }
        f.ellipse(at(-0.4, 0.7), r * 0.6, r * 0.36, -a, hair);
        break;
    case Head::Mohawk:
        for (int k = 0; k < 5; ++k) {
            // Spikes are 0.5 apart and 0.25 wide to either side, so neighbouring roots just meet:
            // the first ends at 0.6, where the second begins. Roots at 0.8 of the radius sit
            // inside the skull.
            const double t = 0.35 + 0.5 * k;
            const P2 base = at(0.8 * std::cos(t + 0.25), 0.8 * std::sin(t + 0.25));
            const P2 tip = at(1.9 * std::cos(t), 1.9 * std::sin(t));
            const P2 side = at(0.8 * std::cos(t - 0.25), 0.8 * std::sin(t - 0.25));
            f.convex({base, tip, side}, hair);
        }
        break;
    case Head::Cap:
        f.ellipse(at(-0.05, 0.42), r * 1.05, r * 0.68, -a, gear);
        f.ellipse(at(1.0, 0.28), r * 0.68, r * 0.16, -a + 0.1, shade(gear, 0.8));
        break;
    case Head::WideHat:
        f.ellipse(at(0, 0.5), r * 2.0, r * 0.24, -a, shade(gear, 0.85));
        f.ellipse(at(-0.05, 0.95), r * 0.92, r * 0.55, -a, gear);
        f.capsule(at(-0.85, 0.65), r * 0.12, at(0.85, 0.65), r * 0.12, shade(gear, 0.55));
        break;
    case Head::Helmet:
        f.ellipse(at(-0.05, 0.18), r * 1.12, r * 1.05, -a, gear);
        f.capsule(at(0.25, 0.05), r * 0.16, at(1.0, 0.05), r * 0.16, kInk);
        f.capsule(at(-0.5, 1.0), r * 0.2, at(0.4, 1.15), r * 0.2, shade(gear, 0.7));
        break;
    case Head::Hood:
        f.ellipse(at(-0.25, 0.72), r * 0.85, r * 0.4, -a, col.top);
        break;
    case Head::Bandana:
        f.ellipse(at(-0.2, 0.62), r * 0.85, r * 0.42, -a, hair);
        f.capsule(at(-0.95, 0.42), r * 0.2, at(0.92, 0.42), r * 0.2, col.top);
        break;
    case Head::Topknot:
        f.ellipse(at(-0.25, 0.62), r * 0.8, r * 0.42, -a, hair);
        f.circle(at(-0.35, 1.1), r * 0.38, hair);
        break;
    case Head::LongHair:
        f.ellipse(at(-0.2, 0.55), r * 0.9, r * 0.5, -a, hair);
        break;
    case Head::Horned:
        for (int side = -1; side <= 1; side += 2) {
            const P2 root = at(0.15 * side + 0.05, 0.75), mid = at(0.55 * side + 0.3, 1.45);
            f.capsule(root, r * 0.24, mid, r * 0.15, gear);
            f.capsule(mid, r * 0.15, at(0.4 * side + 0.75, 2.0), r * 0.04, gear);
        }
        break;
    case Head::Bald:
        f.soft(at(0.1, 0.55), r * 0.3, r * 0.16, withAlpha(kWhite, 90));
        break;
    // Both heads have returned already; the cases are listed so that the switch names them too.
    case Head::Snout:
    case Head::Visor:
        break;
    }
    if (look.extras & kBeard) f.ellipse(at(0.2, -0.72), r * 0.55, r * 0.38, -a, hair);
    if (look.extras & kGoggles) {
        f.circle(at(0.62, 0.12), r * 0.3, gear);
        f.circle(at(0.64, 0.12), r * 0.17, {160, 230, 255});
        f.capsule(at(-0.9, 0.2), r * 0.1, at(0.35, 0.14), r * 0.1, gear);
    } else {
        // The floor of 1.4 pixels takes over for head radii below 10, so the eye does not vanish
        // on small figures. Goggles bring their own lens and replace it.
        f.circle(at(0.5, 0.15), std::max(1.4, r * 0.14), kInk);
    }
}

// Draws one arm from shoulder to hand, with its weapon. drawBody calls it twice, for the back arm
// before the torso and for the front arm last of all.
void drawArm(Builder& f, const FigureLook& look, const Pose& pose, const Joints& j, bool front) {
    const double s = j.s;
    // Only the front arm can be big. The weapon's thickness comes from the build, so it does not
    // grow with the arm.
    const bool big = front && (look.extras & kBigArm);
    const double r = look.build.arm * s * (big ? 1.9 : 1.0);
    // Limbs on the far side are shaded by 0.72, which keeps them apart from the near ones where
    // they cross.
    const double depth = front ? 1.0 : 0.72;
    const Colours& col = look.colours;
    const Rgba sleeve = shade(look.extras & kSleeveless ? col.skin : col.top, depth);
    const Rgba skin = shade(col.skin, depth);
    const P2 elbow = front ? j.frontElbow : j.backElbow;
    const P2 hand = front ? j.frontHand : j.backHand;
    const double fore = front ? j.frontForearm : j.backForearm;
    f.capsule(j.shoulder, r * 1.1, elbow, r * 0.95, sleeve);
    if (front && (look.extras & kPads))
        f.ellipse(j.shoulder + limbDir(j.lean) * (0.02 * s), r * 1.5, r * 1.05, -j.lean, col.gear);
    // The gun starts at the elbow and follows the forearm angle. Returning here skips the hand and
    // the call to drawWeapon.
    if (front && look.weapon == Weapon::GunArm) {
        const P2 d = limbDir(fore);
        const Rgba gun = col.gear;
        f.capsule(elbow, r * 1.3, elbow + d * (0.2 * s), r * 1.1, gun);
        f.capsule(elbow + d * (0.18 * s), r * 0.7, elbow + d * (0.25 * s), r * 0.7, shade(gun, 0.6));
        if (pose.fire > 0) {
            const P2 m = elbow + d * (0.29 * s);
            f.soft(m, 0.08 * s * pose.fire, 0.08 * s * pose.fire, withAlpha(pose.glowColour, 210));
            f.soft(m, 0.035 * s * pose.fire, 0.035 * s * pose.fire, kWhite);
        }
        return;
    }
    f.capsule(elbow, r * 0.95, hand, r * 0.85, skin);
    // The back blade goes in before the hand, so the fist covers its grip; the front weapon goes
    // in after the hand and lies over it. Blades are the only weapon drawn in both hands.
    if (look.weapon == Weapon::Blades && !front) drawWeapon(f, look, pose, j, hand, fore);
    f.circle(hand, r * (big ? 1.35 : 1.2), skin);
    if (front) drawWeapon(f, look, pose, j, hand, fore);
}

void drawLeg(Builder& f, const FigureLook& look, const Joints& j, bool front) {
    const double r = look.build.leg * j.s;
    const double depth = front ? 1.0 : 0.72;
    const Rgba pants = shade(look.colours.bottom, depth), shoes = shade(look.colours.shoes, depth);
    const P2 knee = front ? j.frontKnee : j.backKnee, ankle = front ? j.frontAnkle : j.backAnkle;
    const P2 toe = front ? j.frontToe : j.backToe;
    f.capsule(j.pelvis, r * 1.15, knee, r * 0.95, pants);
    f.capsule(knee, r * 0.95, ankle, r * 0.75, pants);
    f.capsule(ankle, r * 0.8, toe, r * 0.62, shoes);
}

// The order of calls is the depth order: glow, cape and pods, back arm, tail, back leg, coat,
// torso, front leg, robe, apron, head, front arm. Moving a block changes what covers what.
void drawBody(Builder& f, const FigureLook& look, const Pose& pose, const Joints& j) {
    const double s = j.s;
    const Build& b = look.build;
    const Colours& col = look.colours;
    const P2 fwd = rotate({1, 0}, -j.lean);
    const P2 up{std::sin(j.lean), std::cos(j.lean)};
    const double hipH = b.hips * s;

    // Two soft ellipses, the smaller over the larger, build up towards the middle. They are added
    // first and so lie behind the whole body.
    if (pose.glow > 0) {
        const double g = pose.glow;
        f.soft(j.chest, s * (0.32 + 0.14 * g), s * (0.42 + 0.16 * g), withAlpha(pose.glowColour, 70 * g));
        f.soft(j.chest, s * (0.2 + 0.08 * g), s * (0.28 + 0.1 * g), withAlpha(pose.glowColour, 90 * g));
    }
    // A cape, a tail and the like hang by the world's down, not the body's: as a body goes
    // down they swing under it instead of into the ground.
    const double lying = std::clamp(pose.tilt / (kPi / 2), 0.0, 1.0);
    // Blends the standing offset into the lying one and turns it back by the tilt. drawFigure
    // later turns every point forward by the same tilt, which cancels this for the offset but not
    // for the point it hangs from. Standing offsets are mostly written as a target point minus
    // that point.
    auto hanging = [&](P2 from, P2 standing, P2 lyingDown) {
        return from + rotate(standing * (1 - lying) + lyingDown * lying, -pose.tilt);
    };
    if (look.extras & kCape) {
        // The sway comes from lean and stride rather than a clock, so the same pose gives the same
        // picture.
        const double wave = 0.04 * s * std::sin(6 * pose.lean + 3 * pose.frontLeg.swing);
        const P2 back = j.shoulder - fwd * (b.chest * s);
        f.convex({j.shoulder + fwd * (0.03 * s), back,
                  hanging(back, P2{-0.3 * s + wave, 0.04 * s} - back, {0.45 * s, -0.1 * s}),
                  hanging(j.shoulder, P2{0.02 * s, 0.04 * s} - j.shoulder, {0.4 * s, -0.04 * s})},
                 col.cape);
    }
    if (look.extras & kPods) {
        const P2 base = j.shoulder - fwd * (b.chest * s * 0.9);
        f.convex({base - up * (0.12 * s), base + up * (0.08 * s), base + up * (0.08 * s) - fwd * (0.14 * s),
                  base - up * (0.12 * s) - fwd * (0.14 * s)},
                 shade(col.gear, 0.8));
        for (int k = 0; k < 3; ++k) {
            const P2 tube = base + up * (0.05 * s) - fwd * (0.025 * s + 0.045 * s * k);
            f.capsule(tube, 0.018 * s, tube + up * (0.07 * s), 0.018 * s, {230, 60, 40});
        }
    }
    drawArm(f, look, pose, j, false);
    if (look.extras & kTail) {
        const double sway = 0.05 * s * std::sin(3 * pose.frontLeg.swing + 2 * pose.lean);
        const P2 t0 = j.pelvis - fwd * (b.waist * s * 0.6);
        // Aims for 0.06 of s above the ground but drops at most 0.16 below the root, before sway.
        // From a root at 0.5 the middle lands at 0.34; from a crouched 0.15 it lands at 0.06.
        const P2 t1 = hanging(t0, {-0.17 * s, std::max(0.06 * s - t0.y, -0.16 * s) + sway * 0.3},
                              {0.15 * s, -0.06 * s});
        const P2 t2 = hanging(t1, {-0.16 * s, 0.05 * s + sway - t1.y}, {0.16 * s, 0.02 * s});
        f.capsule(t0, b.leg * s * 1.5, t1, b.leg * s * 1.0, col.top);
        f.capsule(t1, b.leg * s * 1.0, t2, b.leg * s * 0.3, col.top);
    }
    drawLeg(f, look, j, false);
    if (look.extras & kCoat) {
        // The coat opens with the angle between the legs, whichever of them leads.
        const double flare = 0.06 * s + 0.04 * s * std::fabs(pose.frontLeg.swing - pose.backLeg.swing);
        f.convex({j.waist + fwd * (b.waist * s),
                  j.waist - fwd * (b.waist * s * 1.2),
                  {j.pelvis.x - b.waist * s - flare, std::max(0.0, j.pelvis.y - hipH * 0.62)},
                  {j.pelvis.x + b.waist * s * 0.6, std::max(0.0, j.pelvis.y - hipH * 0.55)}},
                 shade(col.top, 0.85));
    }
    f.capsule(j.waist, b.waist * s, j.chest, b.chest * s, col.top);
    if (look.extras & kSpikes)
        for (int k = 0; k < 3; ++k) {
            const P2 root = j.waist + (j.chest - j.waist) * (0.35 + 0.3 * k) - fwd * (b.chest * s * 0.9);
            f.convex(
                {root + up * (0.035 * s), root - fwd * (0.09 * s) + up * (0.06 * s), root - up * (0.03 * s)},
                col.gear);
        }
    if (b.belly > 0)
        f.ellipse(j.waist + up * (0.1 * s) + fwd * (b.belly * s * 0.45), b.belly * s, b.belly * s * 1.05,
                  -j.lean, col.top);
    f.ellipse(j.pelvis + up * (0.01 * s), b.waist * s * 1.05, b.waist * s * 0.75, -j.lean, col.bottom);
    if (look.extras & kStrap)
        f.capsule(j.shoulder - fwd * (b.chest * s * 0.7), 0.016 * s, j.waist + fwd * (b.waist * s * 0.8),
                  0.016 * s, col.gear);
    drawLeg(f, look, j, true);
    if (look.extras & kRobe) {
        // Hangs from the waist and swings out with the stride, the feet below its hem.
        const double stride = 0.5 * (j.frontAnkle.x - j.backAnkle.x);
        const double hem = std::max(0.0, std::min(j.frontAnkle.y, j.backAnkle.y)) + 0.06 * s;
        const double sway = 0.5 * (j.frontAnkle.x + j.backAnkle.x);
        f.convex({j.waist + fwd * (b.waist * s * 1.1),
                  j.waist - fwd * (b.waist * s * 1.2),
                  {sway - std::fabs(stride) - 0.1 * s, hem},
                  {sway + std::fabs(stride) + 0.09 * s, hem}},
                 shade(col.top, 0.9));
    }
    if (look.extras & kApron) {
        const P2 top = j.chest + fwd * (b.chest * s * 0.55) + up * (0.04 * s);
        const double hem = std::max(0.02 * s, j.pelvis.y - hipH * 0.5);
        f.convex({top - fwd * (0.05 * s),
                  top + fwd * (0.03 * s + b.belly * s * 0.8),
                  {j.pelvis.x + b.waist * s + b.belly * s * 0.9 + 0.03 * s, hem},
                  {j.pelvis.x - 0.02 * s, hem}},
                 {235, 232, 220});
    }
    drawHead(f, look, j);
    drawArm(f, look, pose, j, true);
}

} // namespace

// centreX and groundY are canvas pixels, and the figure's height is a share of the canvas height.
// The passes must stay in this order: build, turn while measuring, work out the shifts, then draw.
void drawFigure(Canvas& c, const FigureLook& look, const Pose& pose, double centreX, double groundY) {
    const double s = look.build.height * c.height();
    const Joints j = layOut(look, pose, s);
    Builder f(pose.flash);
    drawBody(f, look, pose, j);
    std::vector<Shape>& shapes = f.shapes();

    // Turned back about the feet; the pivot moves forward as it tips, so a lying body stays
    // centred on its shadow.
    const double lying = std::clamp(pose.tilt / (kPi / 2), 0.0, 1.0);
    auto place = [&](P2 p) { return rotate(p, pose.tilt); };
    // Start values lie beyond any real coordinate, so the first shape measured replaces them.
    double lowest = 1e9, left = 1e9, right = -1e9;
    auto extent = [&](P2 p, double r) {
        lowest = std::min(lowest, p.y - r);
        left = std::min(left, p.x - r);
        right = std::max(right, p.x + r);
    };
    for (Shape& sh : shapes) {
        // Convex shapes count in full towards the ground height, clothes and weapons included;
        // Builder makes none without a rim.
        if (sh.kind == Shape::Convex) {
            for (P2& p : sh.corners) {
                p = place(p);
                extent(p, 0);
            }
            continue;
        }
        sh.a = place(sh.a);
        sh.b = place(sh.b);
        // Turning the centre does not turn the axes, so an ellipse needs the tilt added to its own
        // angle. A capsule is fixed by its two ends.
        if (sh.kind == Shape::Ellipse) sh.angle += pose.tilt;
        if (!sh.rimmed) {
            // A glow or a flash widens the picture but never holds the body up.
            left = std::min(left, sh.a.x - sh.ra);
            right = std::max(right, sh.a.x + sh.ra);
            continue;
        }
        // For an ellipse the larger half-axis is used in all directions, which holds at any angle
        // but may overstate its reach. The two end circles bound a capsule exactly.
        extent(sh.a, sh.kind == Shape::Capsule ? sh.ra : std::max(sh.ra, sh.rb));
        if (sh.kind == Shape::Capsule) extent(sh.b, sh.rb);
    }
    // Feet (or a back, lying) rest on the ground unless the pose lifts the body; a body going
    // down slides over, so that lying it is centred on its shadow.
    const double rise = pose.lift * s - lowest;
    // The rim scales with the figure, 2 pixels at a height of 190, and never goes below 1.5, which
    // applies under 142.5.
    const double rim = std::max(1.5, s / 95);
    // Standing, the feet's origin stays on centreX however far an arm reaches; fully lying, the
    // middle of the measured width goes there, with a steady blend between.
    double shiftX = centreX - 0.5 * (left + right) * lying;
    // A body reaching past the frame's edge (a lunge, a long jaw) slides back a little rather
    // than lose its head; its feet stay on the shadow's width.
    const double margin = rim + 2;
    // Positive when the figure sticks out on the right, negative on the left. In a frame 100 wide
    // with a margin of 4, a right edge at 110 gives 14 and moves the figure 14 pixels left, unless
    // the limit of 0.2 of s is smaller.
    const double over =
        std::max(shiftX + right + margin - c.width(), 0.0) - std::max(margin - (shiftX + left), 0.0);
    shiftX -= std::clamp(over, -0.2 * s, 0.2 * s);
    auto screen = [&](P2 p) {
        // Canvas y grows downwards, so heights are subtracted from the ground line. Taking off one
        // more rim width leaves room for the outline under the lowest shape.
        return std::pair<float, float>(static_cast<float>(shiftX + p.x),
                                       static_cast<float>(groundY - rim - (p.y + rise)));
    };
    for (const Shape& sh : shapes) {
        const float w = sh.rimmed ? static_cast<float>(rim) : 0.0f;
        switch (sh.kind) {
        case Shape::Capsule: {
            const auto [ax, ay] = screen(sh.a);
            const auto [bx, by] = screen(sh.b);
            c.fillCapsule(ax, ay, static_cast<float>(sh.ra), bx, by, static_cast<float>(sh.rb), sh.colour, w,
                          kInk);
            break;
        }
        case Shape::Ellipse: {
            const auto [x, y] = screen(sh.a);
            // The angle changes sign because flipping y reverses the sense of a turn.
            c.fillEllipse(x, y, static_cast<float>(sh.ra), static_cast<float>(sh.rb),
                          static_cast<float>(-sh.angle), sh.colour, w, kInk);
            break;
        }
        case Shape::Convex: {
            std::vector<std::pair<float, float>> corners;
            for (const P2& p : sh.corners)
                corners.push_back(screen(p));
            c.fillConvex(corners, sh.colour, w, kInk);
            break;
        }
        }
    }
}
