/*
 * Drives one enemy's body, strikes, falls and effect pictures from constant tables keyed by type.
 * InitEnemyFighterFirst must run first: it copies the type's row into the picture records and
 * creates the sprites that the actions use. An action marks the enemy busy where needed, collects
 * its frames through the shared frame store and hands them to playBody, which replaces whatever
 * the body was playing. When a counted animation ends, EnemyAttackEnd decides what follows:
 * waiting, getting up or, with no life left, blinking and being marked for removal. The busy, hit
 * and fallen flags decide which actions may interrupt which.
 */
#include "fighters/EnemyFighter.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/bound_call.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/log.h>

#include "common/SheetFrames.h"
#include "profile/DateSave.h"

// Shared by all enemies and written again by each InitEnemyFighterFirst; the knock-back and get-up
// arcs scale with it.
eng::Size enemyVisibleSize;

namespace {

// Passed as repeats to playBody, which then loops without an end handler.
constexpr int kForever = -1;
// The knock-back and get-up arcs take this share of the fall sequence.
constexpr float kArcShare = 0.6f;

// Names built from the type number must outlive every record that points at them.
const char* keepText(const std::string& text) {
    // A set never moves its strings when it grows, so a pointer handed out stays valid, and asking
    // for the same text again returns the same pointer. Nothing is ever erased, so pass only names
    // from the bounded set of types.
    static std::set<std::string> texts;
    return texts.insert(text).first->c_str();
}

// The format must take exactly one int; a result longer than 95 characters is cut.
std::string format(const char* fmt, int number) {
    char text[96];
    std::snprintf(text, sizeof text, fmt, number);
    return text;
}

EnemyActionPics actionPics(const std::string& sheet, const std::string& prefix, int count, float delay) {
    return {keepText(sheet + ".plist"), keepText(sheet + ".png"), keepText(prefix), count, delay};
}

// The most frames of one strike that hurt (the specials'; attack 1 has fewer).
constexpr std::size_t kMaxHitFrames = std::extent_v<decltype(EnemyFighter::special1HitIndex)>;
// Frame numbers, 0 past the last.
using HitFrames = std::array<int, kMaxHitFrames>;

// "3, 5 … 13" of the boss special tables.
constexpr HitFrames kThreeFiveToThirteen = {3, 5, 6, 7, 8, 9, 10, 11, 12, 13};
// Eight numbers; the rest of the array is zero and matches no frame, since strikes are numbered
// from 1.
constexpr HitFrames kTwoToNine = {2, 3, 4, 5, 6, 7, 8, 9};

// A strike: frames 1 … last of the sheet at 0.03 s, and which of them hurt. No sheet: the type
// has no such strike.
struct StrikeRow {
    const char* sheet = nullptr;
    const char* prefix = "";
    int last = 0;
    HitFrames hits = {};
};

// An effect picture. Its offset is points plus shares of the visible size. No sheet: the type
// has no such effect.
struct EffectRow {
    const char* sheet = nullptr;
    const char* prefix = "";
    int first = 0;
    // With 0 here addEffectPicture draws nothing, even though a sheet is named.
    int last = 0;
    float delay = 0;
    float offsetX = 0;
    float offsetY = 0;
    float offsetXOfWidth = 0;
    float offsetYOfHeight = 0;
};

struct Stats {
    int type;
    float attackDamage;
    float enemyLife;
    // A share of the visible width: type 9's 0.25 on a screen 960 wide gives a range of 240.
    float rangeOfWidth;
};

// clang-format off
constexpr Stats kStats[] = {
    {1, 100, 500, 0.1f},    {2, 115, 660, 0.1f},    {3, 125, 800, 0.1f},     {4, 135, 1380, 0.1f},
    {5, 138, 1580, 0.1f},   {6, 150, 1680, 0.1f},   {7, 150, 1790, 0.1f},    {8, 158, 1880, 0.12f},
    {9, 158, 1980, 0.25f},  {61, 160, 3000, 0.1f},  {62, 300, 3500, 0.1f},   {63, 500, 6000, 0.1f},
    {64, 600, 8000, 0.1f},  {65, 800, 9000, 0.1f},  {66, 800, 10000, 0.1f},  {67, 800, 12000, 0.1f},
    {68, 800, 15000, 0.1f}, {69, 800, 17000, 0.1f},
};
// clang-format on

// The fourth and later ordinary types keep type 3's effect sheet but show no effect.
constexpr EffectRow kType3Sheet{"mon3/meffect_3_2", "meffect3_02", 1, 0, 0.05f, 0, 0, 0.12f, -0.08f};

// The pictures of a type. The body's five actions follow the naming scheme of its family
// (BodyScheme) with the sheet number; the strikes and effects are named here.
struct PictureRow {
    int type;
    // The number used in sheet and frame names, which need not be the type: 61 uses 1, and 7 uses
    // 6 and so shares type 6's body.
    int sheetNumber;
    int standFrames;
    float standDelay;
    StrikeRow attack1;
    EffectRow attack1Effect;
    StrikeRow special1 = {};
    EffectRow special1Effect = {};
    StrikeRow special2 = {};
    EffectRow special2Effect = {};
};

// clang-format off
constexpr PictureRow kPictures[] = {
    {1, 1, 30, 0.05f,
     {"mon1/mattack_1", "m106", 19, {7, 8, 9}},
     {"mon1/mons101_attacka", "mons101_attacka_01", 1, 0, 0.05f, 0, 0, 0.06f, 0}},
    {2, 2, 30, 0.03f,
     {"mon2/mattack_2", "m206", 15, {7, 8, 9}},
     {"mon2/mons102_attacka", "mons201_attacka_01", 1, 0, 0.05f, 0, 0, 0.06f, 0}},
    {3, 3, 30, 0.03f,
     {"mon3/mattack_3", "m306", 15, {7, 8, 9}},
     {"mon3/meffect_3_2", "meffect3_02", 1, 1, 0.05f, 0, 0, 0.12f, -0.08f}},
    {4, 4, 30, 0.03f, {"mon4/mattack_4", "m406", 22, {7, 8, 20}}, kType3Sheet},
    {5, 5, 30, 0.03f, {"mon5/mattack_5", "m506", 22, {7, 8, 20}}, kType3Sheet},
    {6, 6, 30, 0.03f, {"mon6/mattack_6", "m606", 20, {7, 8, 15}}, kType3Sheet},
    // Type 7 is type 6 in every picture.
    {7, 6, 30, 0.03f, {"mon6/mattack_6", "m606", 20, {7, 8, 15}}, kType3Sheet},
    {8, 8, 30, 0.03f, {"mon8/mattack_8", "m806", 17, {7, 8, 11}}, kType3Sheet},
    {9, 9, 30, 0.03f,
     {"mon9/mskill_9_1", "m907", 25, {13, 18, 19}},
     {"mon9/meffect_9_2", "meffect9_02", 1, 0, 0.03f, 0, 0, 0.12f, -0.08f}},
    {61, 1, 30, 0.02f,
     {"1/battack_1", "b106", 28, {6, 7, 8, 25, 26, 27}},
     {"1/beffect_1_3", "beffect1_03", 1, 12, 0.03f, 150, 0},
     {"1/bskill_1_1", "b107", 56, kTwoToNine},
     {"1/beffect_1_1", "beffect1_01", 1, 18, 0.05f, 0, 0},
     {"1/bskill_1_1", "b107", 56, kThreeFiveToThirteen},
     {"1/beffect_1_2", "beffect1_02", 1, 7, 0.05f, 0, 0, 0.08f, -0.05f}},
    {62, 2, 30, 0.02f,
     {"2/battack_2", "b206", 57, {2, 3, 4}},
     {"2/beffect_2_1", "beffect2_01", 1, 20, 0.03f, 250, -70},
     {"2/bskill_2_1", "b207", 24, {8, 9, 11, 12, 16, 18, 21, 22}},
     {"2/beffect_2_4", "beffect2_04", 1, 9, 0.07f, 0, 0},
     {"2/bskill_2_2", "b208", 24, kThreeFiveToThirteen},
     {"2/beffect_2_5", "beffect2_05", 1, 18, 0.05f, 0, 0, 0.08f, -0.05f}},
    {63, 3, 30, 0.02f,
     {"3/battack_3", "b306", 16, {2, 3, 4}},
     {"3/beffect_3_1", "beffect3_01", 1, 8, 0.03f, 60, -80},
     {"3/bskill_3_1", "b307", 20, kTwoToNine},
     {"3/beffect_3_4", "beffect3_04", 1, 18, 0.03f, 300, -60},
     {"3/bskill_3_2", "b308", 35, kThreeFiveToThirteen},
     {"3/beffect_3_5", "beffect3_05", 1, 8, 0.03f, 390, -30}},
    {64, 4, 30, 0.02f,
     {"4/battack_4", "b406", 16, {2, 3, 4}},
     {"4/beffect_4_1", "beffect4_01", 1, 8, 0.03f, 70, -70},
     {"4/bskill_4_1", "b407", 20, kTwoToNine},
     {"4/beffect_4_4", "beffect4_04", 1, 18, 0.05f, 300, -60},
     {"4/bskill_4_2", "b408", 35, kThreeFiveToThirteen},
     {"4/beffect_4_5", "beffect4_05", 1, 8, 0.03f, 390, -30}},
    {65, 5, 24, 0.02f,
     {"5/battack_5", "b506", 23, {5, 7, 9, 15, 16, 18}},
     {"5/beffect_5_3", "beffect5_03", 1, 18, 0.03f, 150, -30},
     {"5/bskill_5_1", "b507", 40, {5, 6, 7, 8, 16, 17, 18, 19, 25, 26, 27, 28, 35, 36, 37, 38}},
     {"5/beffect_5_1", "beffect5_01", 1, 0, 0.03f, 100, 0},
     {"5/bskill_5_2", "b508", 26, {3, 5, 6, 7, 8, 9, 11, 13, 15, 17, 19, 21, 22, 23, 25, 26}},
     {"5/beffect_5_4", "beffect5_04", 1, 0, 0.03f, 120, 0}},
    // The specials' effects are type 65's, from folder 5.
    {66, 6, 24, 0.02f,
     {"6/battack_6", "b606", 25, {2, 3, 4}},
     {"6/beffect_6_5", "beffect6_05", 1, 16, 0.03f, 50, -30},
     {"6/bskill_6_2", "b608", 40, {3, 5, 7, 9, 11, 16, 18, 21, 23, 25, 27, 29, 31, 36, 38, 39}},
     {"5/beffect_5_1", "beffect5_01", 1, 0, 0.03f, 100, 0},
     {"6/bskill_6_3", "b609", 8, {1, 2, 3, 4, 5, 6, 7, 8}},
     {"5/beffect_5_4", "beffect5_04", 1, 0, 0.03f, 120, 0}},
    {67, 7, 24, 0.02f,
     {"7/battack_7", "b706", 38, {5, 9, 16, 19, 26, 32}},
     {"7/beffect_7_1", "beffect7_01", 1, 24, 0.03f, 170, -50},
     {"7/bskill_7_1", "b707", 32, kTwoToNine},
     {"7/beffect_7_2", "beffect7_02", 1, 32, 0.03f, 300, -50},
     {"7/bskill_7_1", "b707", 32, kThreeFiveToThirteen},
     {"7/beffect_7_3", "beffect7_03", 1, 14, 0.03f, 120, -50}},
    {68, 8, 24, 0.02f,
     {"8/battack_8", "b806", 28, {6, 9, 16, 19, 22, 26}},
     {"8/beffect_8_1", "beffect8_01", 0, 0, 0.03f, 70, -50},
     {"8/bskill_8_1", "b807", 31, kTwoToNine},
     {"8/beffect_8_1", "beffect8_01", 1, 18, 0.03f, 230, 30},
     {"8/bskill_8_2", "b808", 32, kThreeFiveToThirteen},
     {"8/beffect_8_2", "beffect8_02", 1, 64, 0.03f, 160, -80}},
    {69, 9, 30, 0.02f,
     {"9/battack_9", "b906", 25, {5, 6, 15, 18, 21, 22}},
     {"9/beffect_9_3", "beffect9_03", 1, 16, 0.03f, 120, -150},
     {"9/bskill_9_1", "b907", 40, {2, 3, 5, 7, 8, 11, 13, 15, 18, 23, 26, 28, 33, 35, 38, 39}},
     {"9/beffect_9_1", "beffect9_01", 1, 0, 0.03f, 0, -100},
     {"9/bskill_9_2", "b908", 22, kThreeFiveToThirteen},
     {"9/beffect_9_2", "beffect9_02", 1, 22, 0.03f, 120, -50}},
};
// clang-format on

// Every type with numbers has one picture row, in the same ascending order.
constexpr bool picturesMatchStats() {
    // Compared first, so that one index is valid in both tables in the loop below.
    if (std::size(kPictures) != std::size(kStats)) return false;
    for (std::size_t i = 0; i < std::size(kPictures); ++i)
        if (kPictures[i].type != kStats[i].type || (i > 0 && kPictures[i].type <= kPictures[i - 1].type))
            return false;
    return true;
}
// Adding a type to only one of the tables, or out of order, stops the build here.
static_assert(picturesMatchStats());

// attack1HitIndex has less room than a HitFrames, and setHitIndex copies only what fits. A hit
// number past that room would be dropped silently, so this check makes it a build error instead.
constexpr bool attack1HitsFit() {
    constexpr std::size_t room = std::extent_v<decltype(EnemyFighter::attack1HitIndex)>;
    for (const PictureRow& row : kPictures)
        for (std::size_t i = room; i < kMaxHitFrames; ++i)
            if (row.attack1.hits[i] != 0) return false;
    return true;
}
static_assert(attack1HitsFit());

const PictureRow* picturesOf(int type) {
    // A type without a row gives null, on which initStringOfPicName leaves the enemy with empty
    // picture records.
    for (const PictureRow& row : kPictures)
        if (row.type == type) return &row;
    return nullptr;
}

// Body pictures are named by their family's scheme: "mon3/mrun_3" with frames "m302…" for the
// ordinary types, "3/brun_3" with frames "b302…" for the bosses.
struct BodyScheme {
    const char* folder; // printf format of the sheet number
    char letter;
    float runDelay;
    float hurtDelay;
    float fallDelay; // falling down and getting up
};
constexpr BodyScheme kOrdinaryBody{"mon%d/", 'm', 0.03f, 0.015f, 0.03f};
constexpr BodyScheme kBossBody{"%d/", 'b', 0.02f, 0.02f, 0.02f};

// The code is written with two digits after the sheet number: for a boss with sheet number 1,
// action "up" and code 11 give the sheet "1/bup_1" and the prefix "b111"; an ordinary type 3 with
// "run" and code 2 gives "mon3/mrun_3" and "m302".
EnemyActionPics bodyPics(const BodyScheme& scheme, int number, const char* action, int code, int count,
                         float delay) {
    char sheet[64];
    char prefix[16];
    std::snprintf(sheet, sizeof sheet, "%c%s_%d", scheme.letter, action, number);
    std::snprintf(prefix, sizeof prefix, "%c%d%02d", scheme.letter, number, code);
    return actionPics(format(scheme.folder, number) + sheet, prefix, count, delay);
}

EnemyAttackPics strikePics(const StrikeRow& row) {
    if (!row.sheet) return {};
    const std::string sheet = row.sheet;
    // Only the two joined names need keepText; row.prefix points at a literal in the constant
    // table and lives as long as the program.
    return {keepText(sheet + ".plist"), keepText(sheet + ".png"), row.prefix, 1, row.last, 0.03f};
}

// The shares are turned into points here, once, for the screen given. On 960 by 640, shares of
// 0.08 and -0.05 put the effect 76.8 to the side and 32 below the body.
EnemySkillPics effectPics(const EffectRow& row, eng::Size screen) {
    if (!row.sheet) return {};
    const std::string sheet = row.sheet;
    return {keepText(sheet + ".plist"),
            keepText(sheet + ".png"),
            row.prefix,
            row.first,
            row.last,
            row.delay,
            row.offsetX + row.offsetXOfWidth * screen.width,
            row.offsetY + row.offsetYOfHeight * screen.height};
}

template <std::size_t N> void setHitIndex(int (&target)[N], const HitFrames& frames) {
    // Guards the copy below, which reads N entries from the source. A shorter target takes just
    // the leading ones, and the zeros that follow the last number are copied as well, clearing old
    // entries.
    static_assert(N <= kMaxHitFrames);
    std::copy_n(frames.begin(), N, target);
}

void playEffectSound(const char* file) {
    // A null file means silence, which fallSound relies on.
    if (file && DateSave::isPlayEffect) eng::audio().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

const char* attack1Sound(int type) {
    switch (type) {
    case 1:
        return "sound/huangmao/huangmao_putong.mp3";
    case 2:
        return "sound/konglong/konglong_putong.mp3";
    case 3:
        return "sound/qiangshou/lvren_bom.mp3";
    case 4:
    case 5:
        return "sound/pangzi/huangpaongzi_putong.mp3";
    case 6:
        return "sound/monster6/ZH_putong_hit.mp3";
    default:
        return "sound/enemy_attack.mp3";
    }
}

// Odd types share one cry and even types the other, bosses included: 61 sounds like 1.
const char* hurtSound(int type) {
    return type % 2 != 0 ? "sound/enemy_hited_2.mp3" : "sound/enemy_hited_1.mp3";
}

// Type 6's own death cry belongs to the knock-back only; in place it dies as an even type.
const char* deathSound(int type, bool knockBack) {
    switch (type) {
    case 1:
        return "sound/huangmao/M_huangmao_die.mp3";
    case 2:
        return "sound/konglong/M_konglong_die.mp3";
    case 4:
    case 5:
        return "sound/pangzi/M_pangzi_die.mp3";
    case 6:
        if (knockBack) return "sound/monster6/B_boshibianshen_die.mp3";
        break;
    default:
        break;
    }
    return type % 2 != 0 ? "sound/enemy_dead_2.mp3" : "sound/enemy_dead_1.mp3";
}

const char* fallSound(int type, float life, bool knockBack) {
    // Life is looked at first, so a fatal blow plays the death cry. Of the survivors, type 2 makes
    // no sound when knocked back but does cry out when felled in place.
    if (life <= 0) return deathSound(type, knockBack);
    if (knockBack && type == 2) return nullptr;
    return hurtSound(type);
}

} // namespace

// Picks the body's naming scheme here, and in NewGamePage::addEnemy the standing sheet and the
// facing.
bool isBossType(int enemyType) {
    return enemyType >= 61 && enemyType <= 69;
}

EnemyFighter::EnemyFighter() = default;
EnemyFighter::~EnemyFighter() = default;

// --- frames

namespace {

std::string enemyFrameName(const char* prefix, int index, bool twoDigits) {
    char digits[16];
    // Sixteen characters hold any int with its sign, so the error result needs no check.
    const auto [end, ec] = std::to_chars(digits, digits + sizeof digits, index);
    std::string name(prefix);
    if (twoDigits) name += '0';
    name.append(digits, end);
    name += ".png";
    return name;
}

// The cache's frame numbered index, written with two digits below ten or else with one; null
// when it has neither.
eng::SpriteFramePtr findEnemyFrame(const char* prefix, int index) {
    // Sheets spell single digits either way: frame 7 of "m106" is looked for as "m10607.png" and
    // then as "m1067.png". From 10 on the two spellings are the same, so one lookup is enough.
    if (auto frame = eng::frames().findFrame(enemyFrameName(prefix, index, index <= 9))) return frame;
    if (index <= 9) return eng::frames().findFrame(enemyFrameName(prefix, index, false));
    return nullptr;
}

struct PrefixHash {
    using is_transparent = void;
    // Together with is_transparent and std::equal_to<>, this lets find take a string_view, so a
    // std::string is built only when a prefix is new.
    std::size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Frames found by number under each prefix.
using FoundFrames =
    std::unordered_map<std::string, std::vector<eng::SpriteFramePtr>, PrefixHash, std::equal_to<>>;

// Frame numbers from 0 up to this are kept.
constexpr int kMostKept = 1000;

// The frames kept under prefix, for the cache as it is now; null for a number not kept.
std::vector<eng::SpriteFramePtr>* keptFrames(const char* prefix, int index) {
    // The list is indexed by frame number, so a negative number has no place in it and a huge one
    // would make it grow without need.
    if (index < 0 || index >= kMostKept) return nullptr;
    static FrameCacheKept<FoundFrames> kept;
    FoundFrames& found = kept.current();
    auto it = found.find(std::string_view(prefix));
    if (it == found.end()) it = found.try_emplace(std::string(prefix)).first;
    // The address survives the map's growth but not a change of the frame cache, after which the
    // next current() empties the map. Use it only while the cache stays as it is.
    return &it->second;
}

// The frame numbered index, from slots when it is kept there, else looked up and kept.
eng::SpriteFramePtr frameKeptIn(std::vector<eng::SpriteFramePtr>* slots, const char* prefix, int index) {
    // A negative index turns into a huge value here, but keptFrames gives null for it, so the slot
    // is then never used.
    const auto slot = static_cast<std::size_t>(index);
    if (slots && slot < slots->size() && (*slots)[slot]) return (*slots)[slot];
    if (eng::SpriteFramePtr frame = findEnemyFrame(prefix, index)) {
        if (slots) {
            // Storing frame 24 first makes 25 slots; the empty ones before it are null and count
            // as not kept, so each is looked up when asked for.
            if (slots->size() <= slot) slots->resize(slot + 1);
            (*slots)[slot] = frame;
        }
        return frame;
    }
    // Reported so that a gap in the art shows, but the sequence keeps its length.
    eng::frames().frameByName(enemyFrameName(prefix, index, index <= 9));
    // A blank 2 by 2 frame stands in for the missing one, so the later frames keep their timing
    // and their numbers, on which storeHitFrames counts.
    return eng::SpriteFrame::create("emptySprite.png", {0, 0, 2, 2});
}

} // namespace

eng::SpriteFramePtr EnemyFighter::enemyFrame(const char* prefix, int index) {
    // Called for every frame of every action an enemy starts, always naming the same few
    // sequences: a frame found once is kept until the cache changes. Missing frames are not
    // kept, so each miss still goes through the reporting fallback.
    return frameKeptIn(keptFrames(prefix, index), prefix, index);
}

std::vector<eng::SpriteFramePtr> EnemyFighter::enemyFrames(const char* plist, const char* prefix, int first,
                                                           int last) {
    std::vector<eng::SpriteFramePtr> frames;
    // Records a type does not have are empty: nothing to load.
    if (first > last || !*plist) return frames;
    // Must come before keptFrames: loading a sheet may change the cache, and that would leave a
    // pointer fetched earlier aimed at an emptied map.
    eng::frames().addSpriteFramesWithFile(plist);
    frames.reserve(static_cast<std::size_t>(last - first) + 1);
    // Nothing in the walk changes the cache: the prefix is looked up once for the whole run.
    std::vector<eng::SpriteFramePtr>* slots = keptFrames(prefix, std::clamp(first, 0, kMostKept - 1));
    for (int i = first; i <= last; ++i)
        frames.push_back(frameKeptIn(i >= 0 && i < kMostKept ? slots : nullptr, prefix, i));
    return frames;
}

namespace {

void storeHitFrames(eng::SpriteFramePtr (&hitFrames)[16], std::span<const int> hitIndex, int first,
                    const std::vector<eng::SpriteFramePtr>& frames) {
    for (std::size_t k = 0; k < frames.size(); ++k) {
        // The place in the run is turned back into a frame number: with first at 1, frames[6] is
        // number 7. For hit numbers 7, 8 and 9 it goes into hitFrames[0], so hitFrames follows the
        // order of hitIndex. hitIndex may have at most 16 entries.
        const int number = first + static_cast<int>(k);
        for (std::size_t p = 0; p < hitIndex.size(); ++p)
            if (hitIndex[p] == number) {
                hitFrames[p] = frames[k];
                break;
            }
    }
}

} // namespace

// --- set-up

void EnemyFighter::InitEnemyFighterFirst(float x, float y, const std::string& plist, const std::string& png,
                                         const std::string& prefix, unsigned firstFrame, unsigned lastFrame,
                                         bool flip, int type, int ignoredCount, float frameDelay) {
    // The sheet names its own texture; png only documents which picture that is.
    (void)png;
    (void)flip;
    (void)ignoredCount;
    // Taken before all else, because the attack range, the shadow's place and the effect offsets
    // are worked out from it.
    enemyVisibleSize = eng::director().visibleSize();
    enemyScreenSize = enemyVisibleSize;
    const float w = enemyScreenSize.width;
    enemyType = type;
    // Defaults for a type that kStats lacks; enemyLife gets none and keeps the value it had.
    attackDamage = 100;
    attackRange = 0.1f * w;
    for (const Stats& s : kStats)
        if (s.type == type) {
            attackDamage = s.attackDamage;
            enemyLife = s.enemyLife;
            attackRange = s.rangeOfWidth * w;
        }
    eng::logLine("enemy", "enemyType = %d", enemyType);
    // Needs enemyScreenSize, set above, to turn the effects' screen shares into points.
    initStringOfPicName(type);

    auto sprite = eng::Sprite::create("emptySprite.png");
    enemySprite = sprite.get();
    if (!isEnemyBusy) {
        enemyState = EnemyState::Waiting;
        sprite->setFlipX(isFlipX);
        sprite->stopAllActions();
        enemyWorldX = x;
        enemyWorldY = y;
        sprite->setPosition(x, y);
        addChild(sprite);
    }

    auto carrier = eng::Sprite::create("emptySprite.png");
    carrier->setPosition(x, y);
    // This node, not the body sprite, is moved along the knock-back arc; EnemyAttackEnd reads the
    // enemy's new world x from it.
    fallMoveNode = carrier.get();
    addChild(carrier);

    auto shadow = eng::Sprite::create("shadow.png");
    shadow->setPosition(x + 0.25f * w, y + 120);
    enemyShadow = shadow.get();
    addChild(shadow, -1);

    auto frames =
        enemyFrames(plist.c_str(), prefix.c_str(), static_cast<int>(firstFrame), static_cast<int>(lastFrame));
    // Played once, so unless another action replaces it, EnemyAttackEnd follows and a living enemy
    // goes on to its type's own looping stand.
    playBody(std::move(frames), frameDelay, 1);
}

void EnemyFighter::initStringOfPicName(int type) {
    // Everything is cleared before the lookup, so a type without a row keeps no pictures or hit
    // numbers from an earlier type.
    standAnim = runAnim = beHitAnim = fallDownAnim = getUpAnim = {};
    attack1Anim = special1Anim = special2Anim = {};
    attack1Skill = special1Skill = special2Skill = {};
    for (int& i : attack1HitIndex)
        i = 0;
    for (int& i : special1HitIndex)
        i = 0;
    for (int& i : special2HitIndex)
        i = 0;
    const PictureRow* row = picturesOf(type);
    if (!row) return;

    const BodyScheme& body = isBossType(type) ? kBossBody : kOrdinaryBody;
    const int n = row->sheetNumber;
    // In these calls the number after the action is the code in the frame names and the next one
    // the count of frames. Only the stand takes its count and pace from the row; the other four
    // are the same throughout a family.
    standAnim = bodyPics(body, n, "stand", 1, row->standFrames, row->standDelay);
    runAnim = bodyPics(body, n, "run", 2, 24, body.runDelay);
    beHitAnim = bodyPics(body, n, "hit", 5, 15, body.hurtDelay);
    fallDownAnim = bodyPics(body, n, "down", 4, 20, body.fallDelay);
    getUpAnim = bodyPics(body, n, "up", 11, 11, body.fallDelay);

    attack1Anim = strikePics(row->attack1);
    special1Anim = strikePics(row->special1);
    special2Anim = strikePics(row->special2);
    setHitIndex(attack1HitIndex, row->attack1.hits);
    setHitIndex(special1HitIndex, row->special1.hits);
    setHitIndex(special2HitIndex, row->special2.hits);
    attack1Skill = effectPics(row->attack1Effect, enemyScreenSize);
    special1Skill = effectPics(row->special1Effect, enemyScreenSize);
    special2Skill = effectPics(row->special2Effect, enemyScreenSize);
}

// --- playing

namespace {

// One animation for every enemy that plays the same frames at the same pace. A crowd of one
// type then steps through one frame list that stays in cache, and a body change allocates no
// new list. Nothing changes an animation once made, so sharing it shows the same frames.
std::shared_ptr<eng::Animation> sharedBodyAnimation(std::vector<eng::SpriteFramePtr> frames, float delay) {
    // A multimap, because different frame lists can share a hash; the full comparison below
    // decides. It is emptied when the frame cache changes, so no animation with outdated frames is
    // handed out.
    static FrameCacheKept<std::unordered_multimap<std::size_t, std::shared_ptr<eng::Animation>>> kept;
    auto& byHash = kept.current();
    // Hashes the addresses of the frames, not their pictures. Repeated requests match because
    // frameKeptIn hands out the same frame objects each time.
    std::size_t hash = std::hash<float>{}(delay);
    for (const eng::SpriteFramePtr& f : frames)
        hash = hash * 1000003u ^ std::hash<const void*>{}(f.get());
    for (auto [it, end] = byHash.equal_range(hash); it != end; ++it) {
        const eng::Animation& a = *it->second;
        // Widening a float to double is exact, so comparing for equality is reliable here.
        if (a.delay == static_cast<double>(delay) && a.frames == frames) return it->second;
    }
    auto animation = eng::Animation::create(std::move(frames), delay);
    byHash.emplace(hash, animation);
    return animation;
}

} // namespace

void EnemyFighter::playBody(std::vector<eng::SpriteFramePtr> frames, float delay, int repeats) {
    if (!enemySprite) return;
    // This also drops the old sequence's closing call, so an action cut short never reaches
    // EnemyAttackEnd. Whoever interrupts must therefore set the flags for the new action itself.
    enemySprite->stopAllActions();
    auto animate = eng::Animate::create(sharedBodyAnimation(std::move(frames), delay));
    if (repeats == kForever) {
        enemySprite->runAction(eng::RepeatForever::create(animate));
        return;
    }
    // EnemyAttackEnd runs once, after the last repeat, not after each pass.
    enemySprite->runAction(
        eng::Sequence::create(eng::Repeat::create(animate, repeats),
                              eng::CallFunc::create(eng::whileAlive(this, &EnemyFighter::EnemyAttackEnd))));
}

void EnemyFighter::playAction(const EnemyActionPics& pics, int repeats) {
    playBody(enemyFrames(pics.plist, pics.prefix, 1, pics.count), pics.delay, repeats);
}

// Returns null when the type has no such effect or the body is not set up, so callers must check
// before using the result.
eng::Sprite* EnemyFighter::addEffectPicture(const EnemySkillPics& pics, float scale, int repeats) {
    if (pics.last == 0 || !enemySprite) return nullptr;
    auto effect = eng::Sprite::create("emptySprite.png");
    effect->setFlipX(isFlipX);
    effect->stopAllActions();
    // The offset is mirrored with the body: 150 to the right becomes 150 to the left when flipped.
    const float dx = isFlipX ? -pics.offsetX : pics.offsetX;
    // The place is taken once, at the start; the effect is a child of the fighter, not of the body
    // sprite, and does not follow that sprite afterwards.
    effect->setPosition(enemySprite->positionX() + dx, enemySprite->positionY() + pics.offsetY);
    effect->setScale(scale);
    addChild(effect);
    auto animate = eng::Animate::create(
        eng::Animation::create(enemyFrames(pics.plist, pics.prefix, pics.first, pics.last), pics.delay));
    auto ended = eng::CallFuncN::create(eng::whileAlive(this, &EnemyFighter::effectEnd));
    effect->runAction(eng::Sequence::create(eng::Repeat::create(animate, repeats), ended));
    // effectEnd does not clear this; for a living enemy EnemyAttackEnd does, when the body's own
    // action is over.
    isEnemyBusy = true;
    return effect.get();
}

// --- actions

void EnemyFighter::EnemyToWait() {
    enemyState = EnemyState::Waiting;
    // No busy check comes first, because this is the way back from a finished action: clearing the
    // flag lets the next run or strike start.
    isEnemyBusy = false;
    playAction(standAnim, kForever);
}

void EnemyFighter::EnemyRun(int direction) {
    // Refused during a strike, hit or fall. Running itself does not set the flag, so a strike can
    // start out of a run.
    if (isEnemyBusy) return;
    enemyState = EnemyState::Running;
    // Only 1 means unflipped; any other number flips the enemy.
    isFlipX = direction != 1;
    if (enemySprite) enemySprite->setFlipX(isFlipX);
    playAction(runAnim, kForever);
}

void EnemyFighter::playStrike(int state, const EnemyAttackPics& anim, std::span<const int> hitIndex,
                              int repeats) {
    enemyState = state;
    // Holds off runs and further strikes until EnemyAttackEnd clears it, but not EnemyBehit or
    // EnemyFalldown, which do not look at it.
    isEnemyBusy = true;
    auto frames = enemyFrames(anim.plist, anim.prefix, anim.first, anim.last);
    // Must come before playBody, into which the frame list is moved.
    storeHitFrames(hitFrames, hitIndex, anim.first, frames);
    playBody(std::move(frames), anim.delay, repeats);
}

void EnemyFighter::EnemyFighterAttack1() {
    if (isEnemyBusy) return;
    playEffectSound(attack1Sound(enemyType));
    playStrike(EnemyState::Attack1, attack1Anim, attack1HitIndex, 1);
}

void EnemyFighter::EnemyFighterspecialEnemyAttack1() {
    if (isEnemyBusy) return;
    // Type 62 plays the strike three times, matching the three passes of its effect in
    // addspecialEnemyAttack1Effect.
    playStrike(EnemyState::Special1, special1Anim, special1HitIndex, enemyType == 62 ? 3 : 1);
}

void EnemyFighter::EnemyFighterspecialEnemyAttack2() {
    if (isEnemyBusy) return;
    // Type 66's sheet has just 8 frames at 0.03 s, 0.24 s a pass, so seven passes last 1.68 s.
    playStrike(EnemyState::Special2, special2Anim, special2HitIndex, enemyType == 66 ? 7 : 1);
}

void EnemyFighter::EnemyBehit() {
    // Only a hit still playing blocks a new one. A busy enemy is hit all the same, and playBody
    // then cuts its strike short.
    if (isBeHit) return;
    enemyState = EnemyState::Waiting;
    isEnemyBusy = true;
    isBeHit = true;
    playEffectSound(hurtSound(enemyType));
    playAction(beHitAnim, 1);
}

void EnemyFighter::EnemyFalldown(bool knockBack) {
    // isFallDown stays set until EnemyGetUp, so an enemy already down cannot be felled again.
    if (isFallDown || !enemySprite || !fallMoveNode) return;
    enemySprite->stopAllActions();
    enemyState = EnemyState::KnockedBack;
    // The carrier starts from the enemy's present world position, since it may still stand where
    // an earlier knock-back left it.
    fallMoveNode->setPosition(enemyWorldX, enemyWorldY);
    auto frames = enemyFrames(fallDownAnim.plist, fallDownAnim.prefix, 1, fallDownAnim.count);
    isEnemyBusy = true;
    isFallDown = true;
    if (knockBack) {
        enemyState = EnemyState::KnockedBack;
        const eng::Vec2 from = fallMoveNode->position();
        // An unflipped enemy is thrown to the left and a flipped one to the right, by a tenth of
        // the screen: from x 500 on a width of 960 to 404 or 596.
        const float x1 =
            isFlipX ? from.x + 0.1f * enemyVisibleSize.width : from.x - 0.1f * enemyVisibleSize.width;
        const eng::BezierConfig arc{
            from,
            {(from.x + x1) / 2, (from.y + enemyWorldY) / 2 + 0.5f * enemyVisibleSize.height},
            {x1, enemyWorldY}};
        // Moves only the carrier, while the body plays its falling frames in place.
        fallMoveNode->runAction(eng::BezierTo::create(fallArcSeconds(), arc));
    } else {
        // Kept through the get-up: EnemyAttackEnd uses it to tell a fall in place from a
        // knock-back.
        enemyState = EnemyState::KnockedDown;
    }
    playEffectSound(fallSound(enemyType, enemyLife, knockBack));
    playBody(std::move(frames), fallDownAnim.delay, 1);
}

void EnemyFighter::EnemyGetUp() {
    // The caller must have cleared the busy flag, as EnemyAttackEnd does; otherwise nothing
    // happens and the enemy stays down.
    if (isEnemyBusy) return;
    isEnemyBusy = true;
    // Cleared at the start, so that when the get-up ends EnemyAttackEnd goes on to waiting instead
    // of getting up once more.
    isFallDown = false;
    playAction(getUpAnim, 1);
}

void EnemyFighter::EnemyRemove() {
    // Only sets a mark; the node is not detached here.
    isRemove = true;
}

float EnemyFighter::fallArcSeconds() const {
    // Twenty frames at 0.03 s make a fall of 0.6 s and an arc of 0.36 s, so the carrier has landed
    // before the fall ends and EnemyAttackEnd reads its x. For bosses it is 0.24 s of 0.4 s.
    return static_cast<float>(fallDownAnim.count) * fallDownAnim.delay * kArcShare;
}

// --- end handlers and effects

void EnemyFighter::EnemyAttackEnd() {
    // Death is acted on only here, when an action has run its course; until then an enemy without
    // life finishes its hit or fall.
    if (enemyLife > 0) {
        const bool wasDown = isFallDown;
        isBeHit = false;
        // Must precede EnemyGetUp, which returns at once while the enemy is busy.
        isEnemyBusy = false;
        if (!wasDown) {
            EnemyToWait();
            return;
        }
        eng::logLine("enemy", "EnemyGetUp");
        EnemyGetUp();
        // Comes after EnemyGetUp because playBody stops all of the sprite's actions; an arc
        // started earlier would be lost. It runs beside the get-up frames, rises and comes down at
        // the same x.
        if (enemyState == EnemyState::KnockedDown && enemySprite) {
            const eng::Vec2 from = enemySprite->position();
            const eng::BezierConfig arc{from,
                                        {from.x, (from.y + enemyWorldY) / 2 + 0.5f * enemyVisibleSize.height},
                                        {from.x, enemyWorldY}};
            enemySprite->runAction(eng::BezierTo::create(fallArcSeconds(), arc));
        }
        if (enemyState == EnemyState::KnockedBack && fallMoveNode) enemyWorldX = fallMoveNode->positionX();
        return;
    }
    // A dying enemy also takes over the place where its knock-back ended.
    if (enemyState == EnemyState::KnockedBack && fallMoveNode) enemyWorldX = fallMoveNode->positionX();
    // Keeps EnemyBehit from cutting off the blinking, whose closing call marks the enemy for
    // removal.
    isBeHit = true;
    isFallDown = false;
    if (enemySprite)
        enemySprite->runAction(
            eng::Sequence::create(eng::Blink::create(2.0, 20),
                                  eng::CallFunc::create(eng::whileAlive(this, &EnemyFighter::EnemyRemove))));
}

void EnemyFighter::addAttack1Effect() {
    addEffectPicture(attack1Skill, attack1SkillScale, 1);
}

void EnemyFighter::addspecialEnemyAttack1Effect(float scale) {
    eng::Sprite* effect = addEffectPicture(special1Skill, scale, enemyType == 62 ? 3 : 1);
    // Without a picture there is nothing to move, and the burst's sound is left out too.
    if (!effect || enemyType != 62) return;
    // Type 62's burst fills a fixed spot of the screen rather than following the body.
    effect->setPosition(isFlipX ? 200.0f : 300.0f, 300.0f);
    playEffectSound("sound/tufu_2.mp3");
}

void EnemyFighter::addspecialEnemyAttack2Effect() {
    // Types 65 and 66 have an effect row here whose last frame is 0, so for them the call draws
    // nothing.
    addEffectPicture(special2Skill, 1.0f, 1);
}

void EnemyFighter::effectEnd(eng::Node* node) {
    // Runs as the last step of the effect's own sequence, so each effect removes itself and needs
    // no list.
    if (node) node->removeFromParent();
}
