// The pack's sounds as the game plays them: every effect at full gain, the music at the volume
// its page sets. Nothing clips; each family sits at one loudness and the families stand where
// the mix wants them against the blows; no effect is a bare tone; the blows start with a crack
// and keep their energy where small speakers play; the whooshes are air rather than hiss; the
// music loops are long, are not one phrase repeated, and meet themselves without a click.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "sound_measure.h"

namespace {

namespace fs = std::filesystem;
using measure::Sound;

enum class Family { Strike, Impact, EnemyAttack, Shot, Blast, Voice, Alert, Loop, Coin, Ui, Jingle, Music };

struct Row {
    const char* name;
    Family family;
    double gain = 1; // the effect's gain or the music volume the game plays it at
    bool whoosh = false;
};

// Gains from the game: every effect plays at 1.0; the map sets the music to 0.2 and a battle
// keeps it, the roster sets 0.5.
const Row kSounds[] = {
    {"sound/role1_attack_1.mp3", Family::Strike},
    {"sound/role1_attack_2.mp3", Family::Strike},
    {"sound/role3/combo.ogg", Family::Strike},
    {"sound/role1_special_1.mp3", Family::Strike},
    {"sound/enemy_hited_1.mp3", Family::Impact},
    {"sound/enemy_hited_2.mp3", Family::Impact},
    {"sound/hited_1.mp3", Family::Impact},
    {"sound/guofu_08.mp3", Family::Impact},
    {"sound/enemy_attack.mp3", Family::EnemyAttack},
    {"sound/huangmao/huangmao_putong.mp3", Family::EnemyAttack},
    {"sound/konglong/konglong_putong.mp3", Family::EnemyAttack},
    {"sound/pangzi/huangpaongzi_putong.mp3", Family::EnemyAttack},
    {"sound/monster6/ZH_putong_hit.mp3", Family::EnemyAttack},
    {"sound/tufu_1.mp3", Family::EnemyAttack},
    {"sound/enemy_fire.mp3", Family::Shot},
    {"sound/qiangshou/lvren_bom.mp3", Family::Shot},
    {"sound/role1/role1_special_3_1.mp3", Family::Shot},
    {"sound/role1_special_2.mp3", Family::Shot},
    {"sound/yiner_shandian.mp3", Family::Shot},
    {"sound/paodan_bom.mp3", Family::Blast},
    {"sound/tufu_2.mp3", Family::Blast},
    {"sound/hurt_2.mp3", Family::Voice},
    {"sound/role3/hurt.ogg", Family::Voice},
    {"sound/hurt_guofu_2.mp3", Family::Voice},
    {"sound/hurt_wuqie_2.mp3", Family::Voice},
    {"sound/huangmao/M_huangmao_die.mp3", Family::Voice},
    {"sound/konglong/M_konglong_die.mp3", Family::Voice},
    {"sound/pangzi/M_pangzi_die.mp3", Family::Voice},
    {"sound/monster6/B_boshibianshen_die.mp3", Family::Voice},
    {"sound/enemy_dead_1.mp3", Family::Voice},
    {"sound/enemy_dead_2.mp3", Family::Voice},
    {"sound/Boss_Skill_Warning.mp3", Family::Alert},
    {"sound/go.mp3", Family::Alert},
    {"sound/role1_special_3_2.mp3", Family::Loop},
    {"sound/gold.mp3", Family::Coin},
    {"sound/sound_coin3.mp3", Family::Coin},
    {"sound/coin2.mp3", Family::Coin},
    {"sound/start_click.mp3", Family::Ui},
    {"sound/btn_click.mp3", Family::Ui},
    {"sound/star.mp3", Family::Ui},
    {"sound/updatecall.mp3", Family::Ui},
    {"sound/skillup.mp3", Family::Ui},
    {"sound/updateclose.mp3", Family::Ui, 1, true},
    {"sound/jump.mp3", Family::Ui, 1, true},
    {"sound/startmission.mp3", Family::Ui, 1, true},
    {"sound/gamewin.mp3", Family::Jingle},
    {"sound/gameloose.mp3", Family::Jingle},
    {"sound/missionchoose_bg.mp3", Family::Music, 0.2},
    {"sound/shop_bg.mp3", Family::Music, 0.5},
    {"sound/bmg_fight1.mp3", Family::Music, 0.2},
    {"sound/bmg_fight2.mp3", Family::Music, 0.2},
    {"sound/bmg_fight3.mp3", Family::Music, 0.2},
    {"sound/bmg_fight4.mp3", Family::Music, 0.2},
    {"sound/bmg_fight5.mp3", Family::Music, 0.2},
    {"sound/bmg_fight6.mp3", Family::Music, 0.2},
};

// Where each family sits, at play, against the median of the blows thrown (LU). What lands is
// over what is thrown, explosions over both; coins and the charge come often or last, so they
// sit under the fight; the menus under the battle; the music well under the blows.
struct Placement {
    Family family;
    const char* label;
    double lo, hi;
};
const Placement kPlacements[] = {
    {Family::Impact, "impacts", 0, 2.5},      {Family::EnemyAttack, "enemy blows", -2.5, 0},
    {Family::Shot, "shots", -1.5, 1.5},       {Family::Blast, "blasts", 0.5, 3},
    {Family::Voice, "cries", -1.5, 1.5},      {Family::Alert, "alerts", -1.5, 1.5},
    {Family::Loop, "charge loop", -7, -3},    {Family::Coin, "coins", -7, -3},
    {Family::Ui, "menu sounds", -5, -1},      {Family::Jingle, "jingles", -3, 1},
    {Family::Music, "music at play", -9, -4},
};

bool isBlow(Family f) {
    return f == Family::Strike || f == Family::Impact || f == Family::EnemyAttack || f == Family::Shot ||
           f == Family::Blast;
}

fs::path packDir() {
    return fs::path(BRAWLER_RES_ROOT) / "res";
}

// The file a name is carried as, as the game resolves it: the name, then .ogg, then .wav.
fs::path fileOf(const char* name) {
    for (const char* ext : {"", ".ogg", ".wav"}) {
        fs::path p = packDir() / name;
        if (*ext) p.replace_extension(ext);
        if (fs::is_regular_file(p)) return p;
    }
    return {};
}

struct Measured {
    const Row* row = nullptr;
    Sound sound;
};

const std::vector<Measured>& pack() {
    static const std::vector<Measured> all = [] {
        std::vector<Measured> out;
        for (const Row& row : kSounds) {
            Measured m{&row, {}};
            const fs::path file = fileOf(row.name);
            if (file.empty())
                m.sound.error = "missing";
            else
                m.sound = file.extension() == ".ogg" ? measure::readOgg(file) : measure::readWav(file);
            out.push_back(std::move(m));
        }
        return out;
    }();
    return all;
}

// The loudness of each sound of the pack at play, in the pack's order: measured only by the
// tests that compare loudness, as it costs most of the measuring.
const std::vector<double>& loudnessAtPlay() {
    static const std::vector<double> all = [] {
        std::vector<double> out;
        for (const Measured& m : pack()) {
            double level = 0;
            if (m.sound.error.empty())
                level = (m.row->family == Family::Music || m.row->family == Family::Loop
                             ? measure::loopLoudness(m.sound)
                             : measure::loudestMomentary(m.sound)) +
                        20 * std::log10(m.row->gain);
            out.push_back(level);
        }
        return out;
    }();
    return all;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

std::vector<double> loudnessOf(Family f) {
    std::vector<double> out;
    for (std::size_t i = 0; i < pack().size(); ++i)
        if (pack()[i].row->family == f) out.push_back(loudnessAtPlay()[i]);
    return out;
}

// The jump across a loop's seam against the steps inside it.
void expectSeamless(const Sound& s) {
    std::vector<double> steps;
    for (std::size_t i = 1; i < s.samples.size(); ++i)
        steps.push_back(std::fabs(s.samples[i] - s.samples[i - 1]));
    const auto usual = steps.begin() + static_cast<std::ptrdiff_t>(steps.size() * 999 / 1000);
    std::nth_element(steps.begin(), usual, steps.end());
    EXPECT_LE(std::fabs(s.samples.front() - s.samples.back()), *usual);
}

TEST(PackSounds, EverySoundIsReadableAndEveryFileIsKnown) {
    for (const Measured& m : pack())
        EXPECT_EQ(m.sound.error, "") << m.row->name;
    std::set<fs::path> known;
    for (const Row& row : kSounds)
        known.insert(fs::path(row.name).replace_extension());
    for (const auto& e : fs::recursive_directory_iterator(packDir() / "sound")) {
        if (!e.is_regular_file()) continue;
        EXPECT_TRUE(known.count(fs::relative(e.path(), packDir()).replace_extension()))
            << e.path() << " is played by no row of this table, so nothing here measures it";
    }
}

TEST(PackSounds, NothingClipsAndNothingIsNearSilent) {
    for (const Measured& m : pack()) {
        SCOPED_TRACE(m.row->name);
        const double peak = measure::peak(m.sound);
        EXPECT_LE(peak, 0.97);
        EXPECT_GE(peak, 0.1);
    }
}

TEST(PackSounds, EachFamilySitsAtOneLoudness) {
    const std::vector<double>& loudness = loudnessAtPlay();
    std::map<Family, std::vector<std::size_t>> families;
    for (std::size_t i = 0; i < pack().size(); ++i)
        families[pack()[i].row->family].push_back(i);
    for (const auto& [family, members] : families) {
        const auto [lo, hi] =
            std::minmax_element(members.begin(), members.end(),
                                [&](std::size_t a, std::size_t b) { return loudness[a] < loudness[b]; });
        EXPECT_LE(loudness[*hi] - loudness[*lo], 2.0)
            << pack()[*lo].row->name << " at " << loudness[*lo] << " LUFS, " << pack()[*hi].row->name
            << " at " << loudness[*hi];
    }
}

TEST(PackSounds, FamiliesStandAgainstTheBlowsAsTheMixWants) {
    const double blows = median(loudnessOf(Family::Strike));
    EXPECT_GE(blows, -23);
    EXPECT_LE(blows, -17);
    for (const Placement& p : kPlacements) {
        SCOPED_TRACE(p.label);
        const double offset = median(loudnessOf(p.family)) - blows;
        EXPECT_GE(offset, p.lo);
        EXPECT_LE(offset, p.hi);
    }
}

TEST(PackSounds, NoEffectIsABareTone) {
    for (const Measured& m : pack()) {
        if (m.row->family == Family::Music) continue;
        SCOPED_TRACE(m.row->name);
        int bands = 0;
        for (double share : measure::octaveShares(m.sound))
            bands += share >= 0.02 ? 1 : 0;
        EXPECT_GE(bands, 3);
    }
}

TEST(PackSounds, BlowsCrackAtOnceAndStayWhereSmallSpeakersPlay) {
    for (const Measured& m : pack()) {
        if (!isBlow(m.row->family)) continue;
        SCOPED_TRACE(m.row->name);
        EXPECT_LE(measure::shareBelow(m.sound, 110), 0.25);
        EXPECT_GE(measure::shareAbove(m.sound, 4000), 0.02);
        // A blow thrown swells through its swing for a frame or two; what lands cracks at once.
        const bool thrown = m.row->family == Family::Strike || m.row->family == Family::EnemyAttack;
        EXPECT_LE(measure::riseTime(m.sound), thrown ? 0.06 : 0.03);
    }
}

TEST(PackSounds, WhooshesAreAirNotHissAndArriveEarly) {
    for (const Measured& m : pack()) {
        if (!m.row->whoosh) continue;
        SCOPED_TRACE(m.row->name);
        EXPECT_LE(measure::shareAbove(m.sound, 4000), 0.35);
        EXPECT_LE(measure::riseTime(m.sound), 0.08);
    }
}

TEST(PackSounds, LoopsMeetThemselvesWithoutAClick) {
    for (const Measured& m : pack()) {
        if (m.row->family != Family::Music && m.row->family != Family::Loop) continue;
        SCOPED_TRACE(m.row->name);
        expectSeamless(m.sound);
    }
}

// Correlation of two equal stretches of a track.
double likeness(const Sound& s, std::size_t a, std::size_t b, std::size_t n) {
    double ab = 0, aa = 0, bb = 0;
    for (std::size_t i = 0; i < n; ++i) {
        ab += static_cast<double>(s.samples[a + i]) * s.samples[b + i];
        aa += static_cast<double>(s.samples[a + i]) * s.samples[a + i];
        bb += static_cast<double>(s.samples[b + i]) * s.samples[b + i];
    }
    return aa > 0 && bb > 0 ? ab / std::sqrt(aa * bb) : 1;
}

TEST(PackSounds, MusicLoopsAreLongAndNotOnePhraseRepeated) {
    for (const Measured& m : pack()) {
        if (m.row->family != Family::Music) continue;
        SCOPED_TRACE(m.row->name);
        EXPECT_GE(m.sound.seconds(), 30);
        EXPECT_LE(m.sound.seconds(), 60);
        // Cut into k equal pieces, a track that is one phrase k times has every piece alike.
        for (std::size_t k = 2; k <= 6; ++k) {
            const std::size_t piece = m.sound.samples.size() / k;
            double leastAlike = 1;
            for (std::size_t i = 1; i < k; ++i)
                leastAlike = std::min(leastAlike, likeness(m.sound, 0, i * piece, piece));
            EXPECT_LT(leastAlike, 0.9) << k << " pieces";
        }
    }
}

} // namespace
