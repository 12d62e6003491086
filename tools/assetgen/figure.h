// A side-view fighter drawn from a look (build, clothes, head, weapon) and a pose (joint
// angles): the enemies' placeholder bodies. Figures face right (the battle mirrors them) and
// carry no text, so a mirrored one reads the same. Each part has a dark rim, so a body reads
// against any stage and its front limbs against its own body.
#pragma once

#include "canvas.h"

enum class Head {
    Bald,
    Spiky,    // a crown of hair spikes
    Mohawk,   // a crest of hair front to back
    Cap,      // a cap with its peak forward
    WideHat,  // a broad brim
    Helmet,   // a dome with a visor slit
    Hood,     // a hood framing the face
    Bandana,  // a band with its knot trailing
    Topknot,  // hair tied up on top
    LongHair, // hair down the back
    Snout,    // a reptile's long jaw and a spiked crest
    Horned,   // two horns
    Visor,    // a machine's head with a glowing band
};

enum class Weapon {
    None,
    Rifle,   // held at the hip in both hands
    Knife,   // a short blade along the forearm
    Bat,     // a club swung from the fist
    Cleaver, // a broad blade on a short handle
    Staff,   // a long pole through the fist
    Claws,   // three talons on the fist
    Hammer,  // a long handle with a heavy head
    Blades,  // a long blade in each hand
    GunArm,  // the forearm is a cannon
    Bomb,    // a round bomb with a lit fuse
};

// Parts a look may add, or-ed together.
enum Extra : unsigned {
    kTail = 1u << 0,        // thick at the hips, thin at the tip
    kCoat = 1u << 1,        // long coat tails to the knees
    kApron = 1u << 2,       // a pale apron from chest to knees
    kCape = 1u << 3,        // a cape from the shoulders to the ground
    kPads = 1u << 4,        // armoured shoulders
    kStrap = 1u << 5,       // a strap across the chest
    kSpikes = 1u << 6,      // spikes along the back
    kBigArm = 1u << 7,      // the front arm swollen, twice as thick
    kGoggles = 1u << 8,     // goggles over the eyes
    kBeard = 1u << 9,       // a beard on the jaw
    kPods = 1u << 10,       // missile pods on the shoulders
    kSleeveless = 1u << 11, // bare arms
    kRobe = 1u << 12,       // a long robe over both legs, to the ankles
};

struct Build {
    double height = 0.62; // feet to crown, share of the frame height
    double chest = 0.1;   // chest radius, share of the height
    double waist = 0.08;
    double belly = 0;  // radius of a belly in front, 0 for none
    double arm = 0.04; // limb radii
    double leg = 0.05;
    double head = 0.085;
    double hips = 0.47; // hip height when standing straight
    double hunch = 0;   // forward lean of the upper body at rest, radians
};

struct Colours {
    Rgba skin{230, 180, 140};
    Rgba top{200, 60, 60};
    Rgba bottom{60, 60, 90};
    Rgba shoes{40, 30, 30};
    Rgba hair{40, 30, 20};
    Rgba gear{180, 180, 190}; // weapon, armour, hat, horns
    Rgba cape{90, 20, 30};
};

struct FigureLook {
    Build build;
    Colours colours;
    Head head = Head::Bald;
    Weapon weapon = Weapon::None;
    unsigned extras = 0;
};

// Angles are in radians from hanging straight down; positive turns the limb forward (the way
// the figure faces). The elbow and knee bend adds to the upper part's angle.
struct Limb {
    double swing = 0;
    double bend = 0;
};

struct Pose {
    double lean = 0;   // the upper body forward, on top of the build's hunch
    double crouch = 0; // the hips lowered, share of the height (feet stay on the ground)
    double tilt = 0;   // the whole body turned back about its feet; pi/2 lies on its back
    double lift = 0;   // the whole body raised off the ground, share of the height
    double nod = 0;    // the head turned forward
    Limb frontArm{0.35, 1.7};
    Limb backArm{0.15, 1.9};
    Limb frontLeg{0.24, -0.22};
    Limb backLeg{-0.2, -0.1};
    double weaponTurn = 0; // the weapon's turn against the forearm
    double flash = 0;      // 0..1, the hurt tint
    double glow = 0;       // 0..1, the aura of a special attack
    Rgba glowColour{255, 220, 120};
    double fire = 0; // 0..1, a muzzle flash at the gun
};

// Draws the figure with its feet on groundY at x = centreX (the battle's shadow is there).
void drawFigure(Canvas& c, const FigureLook& look, const Pose& pose, double centreX, double groundY);
