/*
 * Builds the game's sound effects by layering synthetic parts, such as noise bursts, thumps,
 * tones, rings and voices, at chosen times in one sample buffer. Small helpers make recurring
 * gestures, and a recipe for each effect combines them with its own numbers. The buffer and the
 * noise generator pass by reference through the helpers, so whatever state the generator keeps
 * carries over from layer to layer. effects() ties each recipe to a file name, a family and a
 * length, and loudnessOf gives the level for a family.
 */
#include "effects.h"

#include <algorithm>
#include <cmath>

namespace sound {

namespace {

// Cloth or knuckle snapping: the first millisecond of a blow, all treble.
void snap(Samples& s, Noise& n, double at, double level) {
    // The burst is nearly over long before its 40 ms end, because it decays with a 9 ms constant.
    // A caller's level is multiplied by 1.4 here, on top of any factor the caller applied.
    add(s, n,
        Burst{.at = at,
              .length = 0.04,
              .hz = 5000,
              .q = 0.5,
              .attack = 0.0004,
              .decay = 0.009,
              .highPass = 2500,
              .level = 1.4 * level});
}

// A blow landing on a body: crack, slap and a saturated thud.
struct Blow {
    // Designated initialisers must follow the order of declaration, so moving these fields breaks
    // the calls that name several of them. The same holds for Swish and Blast.
    double at = 0;
    double thud = 120; // where the thud's pitch settles, Hz
    double weight = 1; // longer and heavier
    // Strength of the opening snap; blow multiplies it by 1.5 before passing it on.
    double crack = 0.7;
    // Centre of the middle noise layer, in Hz. Higher values sound sharper, lower ones duller.
    double slap = 900;
};
// The three layers start together and are told apart by how fast they fade. Weight stretches the
// slap and the thud but leaves levels and pitches alone: 1.6 turns the slap's 0.12 s into 0.192 s
// and the thud's decay from 0.06 into 0.096.
void blow(Samples& s, Noise& n, const Blow& b) {
    snap(s, n, b.at, b.crack * 1.5);
    add(s, n,
        Burst{.at = b.at,
              .length = 0.12 * b.weight,
              .hz = b.slap,
              .q = 0.9,
              .attack = 0.0008,
              .decay = 0.03 * b.weight,
              .highPass = 150,
              .level = 1.2});
    // The thud begins an octave above its resting pitch and drops quickly, so a thud of 135 starts
    // at 270 Hz. The drop time does not follow the weight, so heavy blows still start sharply.
    add(s, Thump{.at = b.at,
                 .hz = b.thud * 2,
                 .hzTo = b.thud,
                 .drop = 0.012,
                 .decay = 0.06 * b.weight,
                 .drive = 3.5,
                 .level = 0.7});
}

// Air cut by a limb or a blade: band noise gliding up, at its level within 35 ms so a swing
// answers the button at once.
struct Swish {
    double at = 0, length = 0.1;
    // The noise band glides between these two frequencies, in Hz. Either may be the higher one:
    // panelClose runs downwards.
    double from = 700, to = 2000;
    double level = 0.8;
};
void swish(Samples& s, Noise& n, const Swish& w) {
    // The attack is 30% of the length until that would pass 35 ms, at about 0.117 s. A 0.075 s
    // swish peaks after 22.5 ms, and a 0.3 s one after 35 ms.
    add(s, n,
        Burst{.at = w.at,
              .length = w.length,
              .hz = w.from,
              .hzTo = w.to,
              .q = 1.6,
              .attack = std::min(0.035, w.length * 0.3),
              .decay = w.length * 0.35,
              .highPass = 250,
              .level = w.level});
}

// A body hitting the floor: a dull thud and a scuffle.
void fall(Samples& s, Noise& n, double at, double weight) {
    // Weight lengthens the thud and the scuffle, while the closing snap stays fixed and faint. At
    // weight 1.5 the scuffle lasts 0.3 s.
    add(s, Thump{.at = at,
                 .hz = 240,
                 .hzTo = 118,
                 .drop = 0.02,
                 .decay = 0.07 * weight,
                 .drive = 3,
                 .level = 0.8});
    add(s, n,
        Burst{.at = at,
              .length = 0.2 * weight,
              .hz = 500,
              .hzTo = 300,
              .q = 0.7,
              .attack = 0.002,
              .decay = 0.05 * weight,
              .highPass = 130,
              .level = 0.6});
    snap(s, n, at, 0.3);
}

// A blast: crack, a noise body whose brightness falls, a thud and debris.
struct Blast {
    // length sets the noise body and the debris; the thud keeps its own fixed decay, so a short
    // blast is still deep.
    double at = 0, length = 0.5;
    // Where the noise body starts, in Hz; it falls from here to 220.
    double bright = 2500;
    double thud = 125;
    // Crackles per second in the debris, so a longer blast also throws more of them.
    double debris = 60;
};
void blast(Samples& s, Noise& n, const Blast& b) {
    snap(s, n, b.at, 1.0);
    add(s, n,
        Burst{.at = b.at,
              .length = b.length,
              .hz = b.bright,
              .hzTo = 220,
              .q = 0.5,
              .attack = 0.002,
              .decay = b.length * 0.3,
              .highPass = 120,
              .level = 1.1});
    // The pitch falls from 2.2 times the resting thud: 125 starts at 275 Hz.
    add(s, Thump{.at = b.at,
                 .hz = b.thud * 2.2,
                 .hzTo = b.thud,
                 .drop = 0.02,
                 .decay = 0.12,
                 .drive = 4,
                 .level = 0.8});
    // Debris starts 30 ms late but keeps the full length, so it outlasts the noise body by those
    // 30 ms. A row in effects() needs room for that: bomb's ends at 0.53 s within 0.55.
    add(s, n,
        Crackle{.at = b.at + 0.03, .length = b.length, .perSecond = b.debris, .hz = 2800, .level = 0.7});
}

// A metal clink: a tick and the ring of a small disc.
void clink(Samples& s, Noise& n, double at, double hz, double level) {
    // Only the ring follows hz. The tick and the knock stay put, so clinks at different pitches
    // still sound like the same kind of object. Halving the level halves all three parts.
    add(s, n,
        Burst{.at = at,
              .length = 0.01,
              .hz = 6000,
              .q = 0.8,
              .attack = 0.0003,
              .decay = 0.002,
              .level = 0.5 * level});
    // The knock of the disc landing, under its ring.
    add(s, n,
        Burst{
            .at = at, .length = 0.03, .hz = 1100, .q = 0.9, .attack = 0.0004, .decay = 0.01, .level = level});
    // The ratios are not whole numbers, which makes the ring sound like metal and not like a
    // musical note.
    add(s, Ring{.at = at, .hz = hz, .decay = 0.07, .ratios = {1, 1.59, 2.41, 3.87}, .level = level});
}

// A short bright note, a bell's strike over a soft triangle.
void chime(Samples& s, double at, double hz, double length, double level) {
    // These ratios lie close to whole numbers, so the strike agrees with the triangle at the same
    // pitch. Both decays scale with length, the bell's a little faster, which leaves the soft tone
    // at the end.
    add(s,
        Ring{.at = at, .hz = hz, .decay = length * 0.3, .ratios = {1, 2.0, 3.01, 4.2}, .level = 0.6 * level});
    add(s, Tone{.at = at,
                .length = length,
                .hz = hz,
                .wave = Wave::Triangle,
                .attack = 0.004,
                .decay = length * 0.4,
                .level = 0.5 * level});
}

// A brass-like stab: a saw through a low-pass, with a noise breath on the attack.
void stab(Samples& s, Noise& n, double at, double hz, double length, double level) {
    // The cutoff is tied to the pitch, so a melody keeps one brightness: 659 Hz is filtered at
    // 2636 and 988 Hz at 3952.
    add(s, Tone{.at = at,
                .length = length,
                .hz = hz,
                .wave = Wave::Saw,
                .attack = 0.01,
                .decay = 0,
                .vibrato = 0.15,
                .vibratoHz = 5.5,
                .cutoff = hz * 4,
                .level = 0.6 * level});
    // The breath has a fixed length, so short and long notes start alike.
    add(s, n,
        Burst{.at = at,
              .length = 0.05,
              .hz = 3000,
              .q = 0.8,
              .attack = 0.002,
              .decay = 0.012,
              .level = 0.3 * level});
}

// A grunt or a cry, with a body fall after it when `fallAt` is set.
void cry(Samples& s, Noise& n, const Voice& v, double fallAt = 0, double weight = 1) {
    add(s, n, v);
    // Zero means no fall, so a fall cannot be asked for at the very start. The callers here place
    // it before the voice ends, so the body lands under the last of the cry.
    if (fallAt > 0) fall(s, n, fallAt, weight);
}

// Swing, breath and a light thump overlap within 75 ms. The thump waits 45 ms, so the movement of
// air is heard before its weight.
void strikePunch(Samples& s, Noise& n) {
    snap(s, n, 0, 0.5);
    swish(s, n, {.length = 0.075, .from = 900, .to = 2400, .level = 0.9});
    add(s, n,
        Voice{.length = 0.07,
              .pitch = 190,
              .pitchTo = 160,
              .from = Vowel::A,
              .to = Vowel::U,
              .breath = 0.8,
              .attack = 0.006,
              .level = 0.5});
    add(s, Thump{.at = 0.045, .hz = 300, .hzTo = 170, .drop = 0.01, .decay = 0.025, .level = 0.4});
}

// Built like strikePunch but slower and lower: the air lasts 0.14 s against 0.075 and starts at
// 450 Hz against 900. That contrast is what tells a kick from a punch.
void strikeKick(Samples& s, Noise& n) {
    snap(s, n, 0, 0.4);
    swish(s, n, {.length = 0.14, .from = 450, .to = 1500, .level = 1.0});
    add(s, n,
        Voice{.length = 0.1,
              .pitch = 170,
              .pitchTo = 135,
              .from = Vowel::A,
              .to = Vowel::O,
              .breath = 0.7,
              .attack = 0.008,
              .level = 0.55});
    add(s, Thump{.at = 0.04, .hz = 260, .hzTo = 140, .drop = 0.015, .decay = 0.04, .level = 0.5});
}

// There is no voice and no thump here, and the air band climbs to 6000 Hz, which sets a blade
// apart from a fist or a foot.
void strikeCut(Samples& s, Noise& n) {
    swish(s, n, {.length = 0.09, .from = 2500, .to = 6000, .level = 0.7});
    snap(s, n, 0.0, 0.4);
    // The blade's ring: a thin high partial set, as of a sword drawn past its guard.
    add(s, Ring{.at = 0.01, .hz = 2350, .decay = 0.05, .ratios = {1, 1.47, 2.09, 2.83}, .level = 0.35});
}

// Against enemyHitHeavy this has the higher thud and slap and the shorter weight, giving a 0.108 s
// slap layer where the heavy one has 0.144 s.
void enemyHitLight(Samples& s, Noise& n) {
    blow(s, n, {.thud = 135, .weight = 0.9, .crack = 0.8, .slap = 1100});
}

void enemyHitHeavy(Samples& s, Noise& n) {
    blow(s, n, {.thud = 118, .weight = 1.2, .crack = 0.7, .slap = 800});
}

// A duller slap and a weaker crack than either enemy hit, so a blow the hero takes can be told
// from one the hero lands.
void heroHit(Samples& s, Noise& n) {
    blow(s, n, {.thud = 125, .weight = 1.0, .crack = 0.6, .slap = 700});
}

void heavyImpact(Samples& s, Noise& n) {
    blow(s, n, {.thud = 115, .weight = 1.6, .crack = 0.9, .slap = 650});
    // A second, slower noise layer and some crackle follow the blow. They end at 0.31 s and 0.27
    // s, inside the row's 0.35.
    add(s, n,
        Burst{.at = 0.01,
              .length = 0.3,
              .hz = 500,
              .hzTo = 160,
              .q = 0.6,
              .attack = 0.004,
              .decay = 0.09,
              .highPass = 120,
              .level = 0.6});
    add(s, n, Crackle{.at = 0.02, .length = 0.25, .perSecond = 90, .hz = 2200, .level = 0.4});
}

void powerSwing(Samples& s, Noise& n) {
    // The swish and the riser start the sound. The riser climbs from 220 to 660 Hz, three times
    // its starting pitch, at a low level so that the blow stays in front.
    swish(s, n, {.length = 0.3, .from = 400, .to = 2600, .level = 0.8});
    add(s, Tone{.at = 0,
                .length = 0.28,
                .hz = 220,
                .hzTo = 660,
                .glide = 0.12,
                .wave = Wave::Saw,
                .attack = 0.02,
                .decay = 0,
                .cutoff = 1800,
                .level = 0.25});
    // The skill's blow lands at once; the riser carries on behind it.
    blow(s, n, {.at = 0.02, .thud = 120, .weight = 1.1, .crack = 0.8, .slap = 900});
}

// The first burst is the report, gone in 80 ms; the second, lower and much quieter, is its tail
// until 0.26 s. Removing the second would leave a dry click.
void gunShot(Samples& s, Noise& n) {
    snap(s, n, 0, 1.2);
    add(s, n,
        Burst{.length = 0.08,
              .hz = 1400,
              .hzTo = 400,
              .q = 0.6,
              .attack = 0.0005,
              .decay = 0.02,
              .highPass = 200,
              .level = 1.0});
    add(s, Thump{.hz = 280, .hzTo = 140, .drop = 0.01, .decay = 0.03, .drive = 3, .level = 0.6});
    add(s, n,
        Burst{.at = 0.01,
              .length = 0.25,
              .hz = 700,
              .hzTo = 250,
              .q = 0.5,
              .attack = 0.003,
              .decay = 0.07,
              .highPass = 150,
              .level = 0.35});
}

// Each layer is pitched below its counterpart in gunShot and fades more slowly, and the scattered
// crackle takes the place of the tail.
void shotgunBoom(Samples& s, Noise& n) {
    snap(s, n, 0, 1.2);
    add(s, n,
        Burst{.length = 0.12,
              .hz = 1000,
              .hzTo = 300,
              .q = 0.5,
              .attack = 0.0005,
              .decay = 0.035,
              .highPass = 150,
              .level = 1.1});
    add(s, Thump{.hz = 250, .hzTo = 125, .drop = 0.015, .decay = 0.06, .drive = 4, .level = 0.7});
    add(s, n, Crackle{.at = 0.01, .length = 0.2, .perSecond = 120, .hz = 3500, .level = 0.3});
}

// The square tone and the noise both fall in pitch, which suggests something flying away. There is
// no thump, so it stays lighter than the guns.
void energyShot(Samples& s, Noise& n) {
    snap(s, n, 0, 0.6);
    add(s, Tone{.length = 0.16,
                .hz = 1600,
                .hzTo = 260,
                .glide = 0.04,
                .wave = Wave::Square,
                .attack = 0.001,
                .decay = 0.06,
                .cutoff = 4000,
                .level = 0.45});
    add(s, n,
        Burst{
            .length = 0.15, .hz = 3000, .hzTo = 900, .q = 1.0, .attack = 0.001, .decay = 0.05, .level = 0.5});
}

// Tone and noise rise together here, the opposite of energyShot, while the thump still falls to
// give the launch some weight. The 18 Hz vibrato makes the rising tone tremble.
void heroBlast(Samples& s, Noise& n) {
    snap(s, n, 0, 0.8);
    add(s, Tone{.length = 0.3,
                .hz = 330,
                .hzTo = 990,
                .glide = 0.1,
                .wave = Wave::Saw,
                .attack = 0.004,
                .decay = 0.12,
                .vibrato = 0.4,
                .vibratoHz = 18,
                .cutoff = 2500,
                .level = 0.35});
    add(s, n,
        Burst{.length = 0.3,
              .hz = 800,
              .hzTo = 3000,
              .q = 1.2,
              .attack = 0.02,
              .decay = 0.1,
              .highPass = 200,
              .level = 0.7});
    add(s, Thump{.hz = 300, .hzTo = 150, .drop = 0.01, .decay = 0.04, .level = 0.4});
}

void lightning(Samples& s, Noise& n) {
    snap(s, n, 0, 1.2);
    // At 400 per second over 0.3 s this asks for about 120 crackles, dense enough to run together
    // into a tearing sound.
    add(s, n, Crackle{.length = 0.3, .perSecond = 400, .hz = 4000, .level = 0.9});
    // The arc's buzz: a low saw heard through its bright harmonics.
    add(s, Tone{.length = 0.28,
                .hz = 150,
                .wave = Wave::Saw,
                .attack = 0.002,
                .decay = 0.12,
                .vibrato = 1.5,
                .vibratoHz = 40,
                .cutoff = 3000,
                .level = 0.35});
    // The low rumble comes in 20 ms after the crack and ends at 0.3 s, just inside the row's 0.32.
    add(s, n,
        Burst{.at = 0.02,
              .length = 0.28,
              .hz = 450,
              .hzTo = 180,
              .q = 0.6,
              .attack = 0.01,
              .decay = 0.1,
              .highPass = 130,
              .level = 0.5});
}

void bomb(Samples& s, Noise& n) {
    blast(s, n, {.length = 0.5, .bright = 2200, .thud = 125, .debris = 60});
}

// A shorter, brighter blast than bomb with a metal ring laid over it. The ring starts 5 ms in, so
// the crack is heard first.
void cleaverBurst(Samples& s, Noise& n) {
    blast(s, n, {.length = 0.3, .bright = 3000, .thud = 135, .debris = 40});
    add(s, Ring{.at = 0.005, .hz = 1250, .decay = 0.08, .ratios = {1, 2.32, 4.25, 6.63}, .level = 0.35});
}

void cleaverThrow(Samples& s, Noise& n) {
    // Two overlapping sweeps, the second starting at 90 ms, suggest a heavy object turning in the
    // air. The later one is quieter and slightly higher.
    swish(s, n, {.length = 0.22, .from = 300, .to = 1400, .level = 0.9});
    swish(s, n, {.at = 0.09, .length = 0.14, .from = 500, .to = 1800, .level = 0.6});
    add(s, n,
        Voice{.length = 0.2,
              .pitch = 125,
              .pitchTo = 112,
              .from = Vowel::A,
              .to = Vowel::A,
              .breath = 0.3,
              .growl = 0.5,
              .level = 0.5});
    // The cleaver's edge catching the light.
    add(s, Ring{.at = 0.05, .hz = 3100, .decay = 0.06, .ratios = {1, 1.47, 2.09}, .level = 0.3});
}

// Close to strikePunch but with a lower voice and no thump, so an enemy's swing does not sound
// like the hero's.
void thugPunch(Samples& s, Noise& n) {
    snap(s, n, 0, 0.4);
    swish(s, n, {.length = 0.08, .from = 800, .to = 2000, .level = 0.8});
    add(s, n,
        Voice{.length = 0.08,
              .pitch = 175,
              .pitchTo = 150,
              .from = Vowel::E,
              .to = Vowel::U,
              .breath = 0.6,
              .level = 0.55});
}

void dinoBite(Samples& s, Noise& n) {
    add(s, n,
        Voice{.length = 0.16,
              .pitch = 125,
              .pitchTo = 112,
              .from = Vowel::A,
              .to = Vowel::O,
              .breath = 0.4,
              .growl = 0.7,
              .attack = 0.01,
              .level = 0.8});
    // The jaw snap starts together with the growl. Weight 0.6 cuts the slap to 0.072 s, and at
    // 1400 Hz it is the highest slap in these recipes, which makes it a click more than a punch.
    blow(s, n, {.at = 0.0, .thud = 140, .weight = 0.6, .crack = 0.6, .slap = 1400});
}

void fatSlam(Samples& s, Noise& n) {
    swish(s, n, {.length = 0.13, .from = 300, .to = 900, .level = 0.8});
    add(s, n,
        Voice{.length = 0.12,
              .pitch = 125,
              .pitchTo = 112,
              .from = Vowel::O,
              .to = Vowel::U,
              .breath = 0.5,
              .level = 0.6});
    // The blow waits 30 ms so that the swing is heard coming; at weight 0.9 its slap ends at 0.138
    // s.
    blow(s, n, {.at = 0.03, .thud = 118, .weight = 0.9, .crack = 0.8, .slap = 700});
}

void clawSlash(Samples& s, Noise& n) {
    // Three swipes start 25 ms apart and last 70 ms each, so they overlap into one rake, from
    // 1800, 2100 and 2400 Hz. Writing 300.0 keeps the sum a double: an int variable would be a
    // narrowing conversion inside the braces, which does not compile.
    for (int k = 0; k < 3; ++k)
        swish(s, n, {.at = 0.025 * k, .length = 0.07, .from = 1800 + 300.0 * k, .to = 5000, .level = 0.6});
    // Timed to the third swipe, which also starts at 50 ms.
    snap(s, n, 0.05, 0.6);
}

// The general enemy swing: lower and slower than thugPunch, with a deeper voice to match.
void gruntSwing(Samples& s, Noise& n) {
    swish(s, n, {.length = 0.1, .from = 600, .to = 1700, .level = 0.8});
    add(s, n,
        Voice{.length = 0.1,
              .pitch = 150,
              .pitchTo = 125,
              .from = Vowel::A,
              .to = Vowel::U,
              .breath = 0.5,
              .level = 0.6});
}

// A short cry with no fall after it, so being hurt differs from being knocked down. heroineGrunt
// shares its length and attack and differs in pitch, vowels and breath.
void heroGrunt(Samples& s, Noise& n) {
    add(s, n,
        Voice{.length = 0.18,
              .pitch = 190,
              .pitchTo = 145,
              .from = Vowel::U,
              .to = Vowel::O,
              .breath = 0.3,
              .attack = 0.006});
}

void heroineGrunt(Samples& s, Noise& n) {
    add(s, n,
        Voice{.length = 0.18,
              .pitch = 320,
              .pitchTo = 240,
              .from = Vowel::E,
              .to = Vowel::A,
              .breath = 0.35,
              .attack = 0.006});
}

// The voice lasts 0.4 s and the body lands at 0.3 s. At weight 1.1 the scuffle takes 0.22 s and
// ends at 0.52, inside the row's 0.55.
void heroDown(Samples& s, Noise& n) {
    cry(s, n, {.length = 0.4, .pitch = 210, .pitchTo = 120, .from = Vowel::A, .to = Vowel::U, .breath = 0.3},
        0.3, 1.1);
}

void heroineDown(Samples& s, Noise& n) {
    cry(s, n, {.length = 0.4, .pitch = 340, .pitchTo = 200, .from = Vowel::E, .to = Vowel::O, .breath = 0.35},
        0.3, 1.0);
}

// The fall keeps the default weight of 1. The light body and the high starting pitch separate this
// from the larger enemies.
void punkDeath(Samples& s, Noise& n) {
    cry(s, n,
        {.length = 0.42, .pitch = 270, .pitchTo = 140, .from = Vowel::A, .to = Vowel::O, .breath = 0.25},
        0.36);
}

// The growl carries the character here. With weight 1.4 the scuffle lasts 0.28 s from 0.42 and
// ends exactly at the row's 0.7, so lengthening either means lengthening the row.
void dinoDeath(Samples& s, Noise& n) {
    cry(s, n,
        {.length = 0.5,
         .pitch = 150,
         .pitchTo = 112,
         .from = Vowel::A,
         .to = Vowel::O,
         .breath = 0.4,
         .growl = 0.8},
        0.42, 1.4);
}

// Starts lower than the thug's and brawler's cries and lands with weight 1.5, so size is heard in
// the fall as well as in the voice.
void fatDeath(Samples& s, Noise& n) {
    cry(s, n, {.length = 0.45, .pitch = 160, .pitchTo = 112, .from = Vowel::O, .to = Vowel::U, .breath = 0.3},
        0.4, 1.5);
}

void bossDeath(Samples& s, Noise& n) {
    // Two voices sound together, a growling one and a cleaner one above it, which is why this does
    // not go through cry. The fall at 0.55 s comes as the upper voice stops and the lower one is
    // about to.
    add(s, n,
        Voice{.length = 0.6,
              .pitch = 140,
              .pitchTo = 112,
              .from = Vowel::A,
              .to = Vowel::U,
              .breath = 0.4,
              .growl = 0.9,
              .level = 0.8});
    add(s, n,
        Voice{.length = 0.55,
              .pitch = 210,
              .pitchTo = 150,
              .from = Vowel::A,
              .to = Vowel::O,
              .breath = 0.2,
              .level = 0.5});
    add(s, n,
        Burst{.at = 0.05,
              .length = 0.6,
              .hz = 400,
              .hzTo = 150,
              .q = 0.6,
              .attack = 0.05,
              .decay = 0.25,
              .highPass = 120,
              .level = 0.5});
    fall(s, n, 0.55, 1.8);
}

// Shares its timing with brawlerDeath, which sits 20 Hz higher and uses other vowels, so ordinary
// deaths vary without changing length.
void thugDeath(Samples& s, Noise& n) {
    cry(s, n, {.length = 0.38, .pitch = 230, .pitchTo = 130, .from = Vowel::A, .to = Vowel::U, .breath = 0.3},
        0.33);
}

void brawlerDeath(Samples& s, Noise& n) {
    cry(s, n, {.length = 0.38, .pitch = 250, .pitchTo = 150, .from = Vowel::E, .to = Vowel::O, .breath = 0.3},
        0.33);
}

void bossWarning(Samples& s, Noise& n) {
    // Two-tone alarm pulses over a rising swell: a warning, not a blow.
    for (int k = 0; k < 4; ++k) {
        // Even pulses are high and odd ones low. They start every 0.2 s and last 0.18 s, leaving a
        // 20 ms gap that keeps them apart; the fourth ends at 0.78 s, inside the row's 0.8.
        const double at = 0.2 * k, hz = k % 2 == 0 ? 880 : 660;
        add(s, Tone{.at = at,
                    .length = 0.18,
                    .hz = hz,
                    .wave = Wave::Square,
                    .attack = 0.004,
                    .decay = 0,
                    .cutoff = 3200,
                    .level = 0.45});
        add(s, n,
            Burst{.at = at,
                  .length = 0.02,
                  .hz = 3500,
                  .q = 0.8,
                  .attack = 0.0005,
                  .decay = 0.004,
                  .level = 0.3});
    }
    add(s, n,
        Burst{.length = 0.8,
              .hz = 300,
              .hzTo = 1200,
              .q = 2,
              .attack = 0.05,
              .decay = 0,
              .highPass = 150,
              .level = 0.35});
}

void goSignal(Samples& s, Noise& n) {
    // Two notes rising by a fifth, the second twice as long. The 20 ms between them lets the
    // second attack be heard.
    stab(s, n, 0, 659, 0.12, 0.9);
    stab(s, n, 0.14, 988, 0.24, 1.0);
}

void chargeLoop(Samples& s, Noise& n) {
    // Every part repeats a whole number of times in the second the loop lasts, and the noise is
    // filtered around the seam, so the loop meets itself.
    const std::size_t size = s.size();
    // The noise is drawn once and kept, because both filter laps below must read the same samples.
    Samples hiss(size);
    for (float& v : hiss)
        v = static_cast<float>(n.white());
    Samples airy(size);
    Svf band;
    // A filter starts from rest, which would be heard as a jump at the loop point. The first lap
    // only brings it to the state it has at the end of the buffer; the second starts from there
    // and overwrites the result, so the first sample follows on from the last.
    for (int lap = 0; lap < 2; ++lap)
        for (std::size_t i = 0; i < size; ++i)
            airy[i] = static_cast<float>(band.step(hiss[i], 2400, 1.5).band / 1.5);
    for (std::size_t i = 0; i < size; ++i) {
        const double t = static_cast<double>(i) / kRate;
        // Swings between 0.5 and 1, four times a second. Like the tones below, its rate is a whole
        // number, so it ends the second where it began; a rate such as 4.5 would break the seam.
        const double pulse = 0.75 + 0.25 * std::sin(2 * kPi * 4 * t);
        // fmod reduces the time to a phase from 0 to 1, and the last argument is the phase step
        // per sample. The saws at 220 and 221 Hz drift apart and meet again exactly once a second,
        // a slow beat that also closes at the seam.
        const double hum = waveAt(Wave::Saw, std::fmod(220 * t, 1.0), 220.0 / kRate) * 0.35 +
                           waveAt(Wave::Saw, std::fmod(221 * t, 1.0), 221.0 / kRate) * 0.35 +
                           std::sin(2 * kPi * 440 * t) * 0.3 + std::sin(2 * kPi * 1321 * t) * 0.1;
        s[i] += static_cast<float>((hum * 0.6 + airy[i] * 1.2) * pulse);
    }
    Svf tame;
    // The unfiltered copy is needed because the first lap overwrites s; without it the second lap
    // would filter sound that was already filtered.
    Samples dry = s;
    for (int lap = 0; lap < 2; ++lap)
        for (std::size_t i = 0; i < size; ++i)
            s[i] = static_cast<float>(tame.step(dry[i], 3500, 0.7071).low);
}

// The second clink is half as strong and slightly higher, like a coin bouncing once.
void goldToss(Samples& s, Noise& n) {
    clink(s, n, 0, 2600, 1.0);
    clink(s, n, 0.075, 2780, 0.5);
}

// Here the second clink is the stronger one and about a fourth higher, so picking up rises where
// tossing dies away.
void coinPickup(Samples& s, Noise& n) {
    clink(s, n, 0, 1976, 0.9);
    clink(s, n, 0.06, 2637, 1.0);
}

// A single clink, short enough to be repeated while a total counts up.
void coinCount(Samples& s, Noise& n) {
    clink(s, n, 0, 2349, 1.0);
}

// The tone glides up a fifth, from 880 to 1320 Hz, while the thump falls; together they read as a
// firm press and an answer.
void startClick(Samples& s, Noise& n) {
    snap(s, n, 0, 0.6);
    add(s, Tone{.length = 0.11,
                .hz = 880,
                .hzTo = 1320,
                .glide = 0.02,
                .wave = Wave::Triangle,
                .attack = 0.002,
                .decay = 0.04,
                .level = 0.7});
    add(s, Thump{.hz = 400, .hzTo = 240, .drop = 0.01, .decay = 0.02, .drive = 1.5, .level = 0.4});
}

// The three layers are all over within 60 ms, which suits a row of only 0.08 s. The lower tone
// sits about an octave under the upper one and fades sooner.
void buttonClick(Samples& s, Noise& n) {
    add(s, n, Burst{.length = 0.015, .hz = 2500, .q = 1.0, .attack = 0.0004, .decay = 0.004, .level = 0.8});
    add(s, Tone{.length = 0.06,
                .hz = 1250,
                .wave = Wave::Triangle,
                .attack = 0.001,
                .decay = 0.018,
                .level = 0.6});
    add(s,
        Tone{.length = 0.05, .hz = 620, .wave = Wave::Sine, .attack = 0.001, .decay = 0.012, .level = 0.4});
}

void starSparkle(Samples& s, Noise& n) {
    const double notes[3] = {1568, 2093, 2637};
    // The notes climb 60 ms apart and ring on over each other; the last starts at 0.12 s and ends
    // at 0.47, inside the row's 0.6.
    for (int k = 0; k < 3; ++k)
        chime(s, 0.06 * k, notes[k], 0.35, 0.8);
    add(s, n, Burst{.length = 0.5, .hz = 7000, .q = 1.2, .attack = 0.02, .decay = 0.15, .level = 0.2});
}

// Rising air and two rising chimes mean opening. panelClose uses the same two frequencies in
// reverse, so the pair should be changed together.
void panelOpen(Samples& s, Noise& n) {
    swish(s, n, {.length = 0.22, .from = 600, .to = 2000, .level = 0.5});
    chime(s, 0.05, 880, 0.3, 0.7);
    chime(s, 0.11, 1319, 0.28, 0.6);
}

void upgradeDone(Samples& s, Noise& n) {
    const double notes[4] = {1047, 1319, 1568, 2093};
    // Four rising notes span an octave, 70 ms apart. The last runs from 0.21 s to 0.51, and the
    // shimmer below starts just before it to mark the arrival.
    for (int k = 0; k < 4; ++k)
        chime(s, 0.07 * k, notes[k], 0.3, 0.8);
    add(s, n,
        Burst{.at = 0.2, .length = 0.3, .hz = 6500, .q = 1.2, .attack = 0.01, .decay = 0.1, .level = 0.2});
}

void panelClose(Samples& s, Noise& n) {
    swish(s, n, {.length = 0.18, .from = 2000, .to = 600, .level = 0.8});
    // The tick comes at 0.15 s, before the air stops at 0.18, like a lid meeting its frame.
    add(s, n,
        Burst{.at = 0.15,
              .length = 0.02,
              .hz = 2000,
              .q = 1.0,
              .attack = 0.0005,
              .decay = 0.004,
              .level = 0.4});
}

// The tone rises by half, from 520 to 780 Hz, and starts 20 ms after the air so that the movement
// leads.
void heroSwap(Samples& s, Noise& n) {
    swish(s, n, {.length = 0.2, .from = 700, .to = 2300, .level = 0.8});
    add(s, Tone{.at = 0.02,
                .length = 0.1,
                .hz = 520,
                .hzTo = 780,
                .glide = 0.03,
                .wave = Wave::Triangle,
                .attack = 0.003,
                .decay = 0.04,
                .level = 0.35});
}

// Air and a quiet saw rise together, the saw by an octave, over one low thump at the start that
// gives the launch its weight.
void missionStart(Samples& s, Noise& n) {
    swish(s, n, {.length = 0.45, .from = 350, .to = 2200, .level = 0.9});
    add(s, Tone{.length = 0.42,
                .hz = 220,
                .hzTo = 440,
                .glide = 0.15,
                .wave = Wave::Saw,
                .attack = 0.03,
                .decay = 0,
                .cutoff = 1500,
                .level = 0.25});
    add(s, Thump{.at = 0.0, .hz = 260, .hzTo = 130, .drop = 0.02, .decay = 0.06, .drive = 2.5, .level = 0.6});
}

void victory(Samples& s, Noise& n) {
    const double notes[4] = {523, 659, 784, 1047};
    // The loop stops before the fourth note, which is held for 0.8 s instead of 0.11 and so is
    // written separately. It starts at 0.36 s, the next step of the same 0.12 s beat, and ends at
    // 1.16.
    for (int k = 0; k < 3; ++k)
        stab(s, n, 0.12 * k, notes[k], 0.11, 0.8);
    stab(s, n, 0.36, notes[3], 0.8, 1.0);
    // Doubles the last note an octave up and must start with it.
    chime(s, 0.36, 2093, 0.6, 0.5);
}

void defeat(Samples& s, Noise& n) {
    const double notes[4] = {392, 370, 349, 330};
    // The notes step down by semitones. Each of the first three lasts 0.22 s on a 0.2 s beat, so
    // they join without a gap; the last is longer, slides on down to 294 Hz with more vibrato, and
    // ends at the row's 1.1 s.
    for (int k = 0; k < 4; ++k)
        add(s, Tone{.at = 0.2 * k,
                    .length = k == 3 ? 0.5 : 0.22,
                    .hz = notes[k],
                    .hzTo = k == 3 ? 294.0 : 0.0,
                    .glide = 0.3,
                    .wave = Wave::Saw,
                    .attack = 0.01,
                    .decay = 0,
                    .vibrato = k == 3 ? 0.3 : 0.1,
                    .vibratoHz = 5,
                    .cutoff = 1400,
                    .level = 0.5});
    add(s, Thump{.hz = 260, .hzTo = 130, .drop = 0.02, .decay = 0.08, .drive = 2.5, .level = 0.5});
    add(s, n,
        Burst{.length = 0.3,
              .hz = 600,
              .hzTo = 250,
              .q = 0.7,
              .attack = 0.003,
              .decay = 0.08,
              .highPass = 130,
              .level = 0.35});
}

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// can be kept. A row's length must leave room for the last layer of its recipe, and chargeLoop
// needs a whole number of seconds for its seam to close.
const std::vector<EffectRow>& effects() {
    static const std::vector<EffectRow> list = {
        // the hero's blows as they are thrown: punch, kick, hero 3's blade
        {"sound/role1_attack_1.mp3", Family::Strike, 0.12, strikePunch},
        {"sound/role1_attack_2.mp3", Family::Strike, 0.18, strikeKick},
        {"sound/role3/combo.ogg", Family::Strike, 0.25, strikeCut},
        {"sound/role1_special_1.mp3", Family::Strike, 0.4, powerSwing},
        // blows landing
        {"sound/enemy_hited_1.mp3", Family::Impact, 0.16, enemyHitLight},
        {"sound/enemy_hited_2.mp3", Family::Impact, 0.2, enemyHitHeavy},
        {"sound/hited_1.mp3", Family::Impact, 0.18, heroHit},
        {"sound/guofu_08.mp3", Family::Impact, 0.35, heavyImpact},
        // the enemies' blows as they are thrown, one per kind of fighter
        {"sound/enemy_attack.mp3", Family::EnemyAttack, 0.14, gruntSwing},
        {"sound/huangmao/huangmao_putong.mp3", Family::EnemyAttack, 0.12, thugPunch},
        {"sound/konglong/konglong_putong.mp3", Family::EnemyAttack, 0.26, dinoBite},
        {"sound/pangzi/huangpaongzi_putong.mp3", Family::EnemyAttack, 0.24, fatSlam},
        {"sound/monster6/ZH_putong_hit.mp3", Family::EnemyAttack, 0.14, clawSlash},
        {"sound/tufu_1.mp3", Family::EnemyAttack, 0.3, cleaverThrow},
        // shots
        {"sound/enemy_fire.mp3", Family::Shot, 0.28, gunShot},
        {"sound/qiangshou/lvren_bom.mp3", Family::Shot, 0.25, shotgunBoom},
        {"sound/role1/role1_special_3_1.mp3", Family::Shot, 0.2, energyShot},
        {"sound/role1_special_2.mp3", Family::Shot, 0.32, heroBlast},
        {"sound/yiner_shandian.mp3", Family::Shot, 0.32, lightning},
        // explosions
        {"sound/paodan_bom.mp3", Family::Blast, 0.55, bomb},
        {"sound/tufu_2.mp3", Family::Blast, 0.35, cleaverBurst},
        // cries: the heroes hurt and knocked down, the enemies dying
        {"sound/hurt_2.mp3", Family::Voice, 0.2, heroGrunt},
        {"sound/role3/hurt.ogg", Family::Voice, 0.2, heroineGrunt},
        {"sound/hurt_guofu_2.mp3", Family::Voice, 0.55, heroDown},
        {"sound/hurt_wuqie_2.mp3", Family::Voice, 0.55, heroineDown},
        {"sound/huangmao/M_huangmao_die.mp3", Family::Voice, 0.55, punkDeath},
        {"sound/konglong/M_konglong_die.mp3", Family::Voice, 0.7, dinoDeath},
        {"sound/pangzi/M_pangzi_die.mp3", Family::Voice, 0.65, fatDeath},
        {"sound/monster6/B_boshibianshen_die.mp3", Family::Voice, 0.9, bossDeath},
        {"sound/enemy_dead_1.mp3", Family::Voice, 0.5, thugDeath},
        {"sound/enemy_dead_2.mp3", Family::Voice, 0.5, brawlerDeath},
        // signals in a battle
        {"sound/Boss_Skill_Warning.mp3", Family::Alert, 0.8, bossWarning},
        {"sound/go.mp3", Family::Alert, 0.42, goSignal},
        // the charge, held as long as the button is
        {"sound/role1_special_3_2.mp3", Family::Loop, 1.0, chargeLoop},
        // coins: thrown, picked up, counted
        {"sound/gold.mp3", Family::Coin, 0.3, goldToss},
        {"sound/sound_coin3.mp3", Family::Coin, 0.3, coinPickup},
        {"sound/coin2.mp3", Family::Coin, 0.2, coinCount},
        // menus
        {"sound/start_click.mp3", Family::Ui, 0.15, startClick},
        {"sound/btn_click.mp3", Family::Ui, 0.08, buttonClick},
        {"sound/star.mp3", Family::Ui, 0.6, starSparkle},
        {"sound/updatecall.mp3", Family::Ui, 0.45, panelOpen},
        {"sound/skillup.mp3", Family::Ui, 0.55, upgradeDone},
        {"sound/updateclose.mp3", Family::Ui, 0.22, panelClose},
        {"sound/jump.mp3", Family::Ui, 0.25, heroSwap},
        {"sound/startmission.mp3", Family::Ui, 0.5, missionStart},
        // the end of a battle
        {"sound/gamewin.mp3", Family::Jingle, 1.3, victory},
        {"sound/gameloose.mp3", Family::Jingle, 1.1, defeat},
    };
    return list;
}

double loudnessOf(Family family) {
    // The blows are the reference; what lands sits a little over what is thrown, explosions over
    // both. Coins and the charge come often or last long, so they sit under the fight, and the
    // menus' sounds under the battle's.
    switch (family) {
    // The less negative the value, the louder the family: Blast at -18.5 is the loudest, Loop and
    // Coin at -25 the quietest. Raising one family shifts its balance against all the others.
    case Family::Strike:
        return -20;
    case Family::Impact:
        return -19;
    case Family::EnemyAttack:
        return -21;
    case Family::Shot:
        return -20;
    case Family::Blast:
        return -18.5;
    case Family::Voice:
        return -20;
    case Family::Alert:
        return -20;
    case Family::Loop:
        return -25;
    case Family::Coin:
        return -25;
    case Family::Ui:
        return -23;
    case Family::Jingle:
        return -21;
    }
    // Reached only by a value outside the named families. Leaving out a default case lets
    // compilers warn when a new family has no level of its own.
    return -20;
}

} // namespace sound
