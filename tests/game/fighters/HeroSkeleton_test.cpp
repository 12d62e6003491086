#include "fighters/HeroSkeleton.h"

#include "../battle/battle_fixture.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <engine/log.h>

namespace {

namespace fs = std::filesystem;

// The pack's hero file and the stand-in agree on every animation and its frames, so the
// battle's hit windows fall where they should with either.
TEST(HeroSkeletonTest, ThePacksFileHasEveryAnimationAtItsFrames) {
    eng::Engine engine;
    engine.files().setRoot(BRAWLER_RES_ROOT);
    engine.files().addSearchPath("res");
    auto data = eng::loadSkeletonData("ytlds.csb");
    ASSERT_NE(data, nullptr);
    // The loop below finds each expected animation in the file; the equal count also rules out
    // extra ones.
    ASSERT_EQ(data->animations.size(), std::size(kHeroAnimations));
    for (const HeroAnimationRange& a : kHeroAnimations) {
        auto it = std::find_if(data->animations.begin(), data->animations.end(),
                               [&](const eng::TimelineAnimationData& d) { return d.name == a.name; });
        ASSERT_NE(it, data->animations.end()) << a.name;
        EXPECT_EQ(it->start, a.start) << a.name;
        EXPECT_EQ(it->end, a.end) << a.name;
    }
    const auto standIn = heroStandInSkeleton();
    EXPECT_EQ(standIn->animations.size(), data->animations.size());
    for (const eng::BoneData& b : data->bones)
        EXPECT_TRUE(std::any_of(standIn->bones.begin(), standIn->bones.end(), [&](const eng::BoneData& s) {
            return s.name == b.name;
        })) << b.name;
}

// The pack with the hero's file taken away or spoiled: every other file is a link to the pack's.
fs::path packWithHeroFile(const std::string& name, const char* heroFile) {
    const fs::path dir = fs::temp_directory_path() / ("brawler-hero-" + name);
    // Clears what an earlier run left. remove_all deletes the links themselves, not the pack files
    // they point to.
    fs::remove_all(dir);
    fs::create_directories(dir);
    const fs::path pack = fs::path(BRAWLER_RES_ROOT) / "res";
    for (const auto& entry : fs::directory_iterator(pack))
        if (entry.path().filename() != "ytlds.csb")
            fs::create_symlink(entry.path(), dir / entry.path().filename());
    // A null heroFile leaves the file out altogether; any other text becomes its content.
    if (heroFile) std::ofstream(dir / "ytlds.csb") << heroFile;
    return dir;
}

class StandInBattle : public BattleFixture, public ::testing::WithParamInterface<const char*> {
protected:
    // The folder has to exist before the base fixture is constructed, so it is built inside the
    // base initialiser. That works because dirFor and GetParam are both static.
    StandInBattle() : BattleFixture({960, 640}, dirFor(GetParam()).string()) {}
    static fs::path dirFor(const char* heroFile) {
        return packWithHeroFile(heroFile ? "damaged" : "missing", heroFile);
    }
};

TEST_P(StandInBattle, TheBattleRunsOnTheStandInAndSaysSo) {
    start(1, 1);
    RoleFighterObject& role = *battle().roleGameFighter;
    ASSERT_NE(role.actionTimeline, nullptr);
    for (const HeroAnimationRange& a : kHeroAnimations)
        EXPECT_TRUE(role.actionTimeline->hasAnimation(a.name)) << a.name;
    EXPECT_NE(role.roleEffectBone, nullptr);

    // The chain lands on an enemy in front, as with the real file.
    clearEnemies();
    EnemyFighter* enemy = addEnemyAtHero(1);
    const float life = enemy->enemyLife;
    // Six presses, 12 steps apart, give the chain time to reach the enemy.
    for (int press = 0; press < 6; ++press) {
        page->btnSNormalCallback(nullptr, eng::TouchPhase::Began, nullptr);
        engine.runFrames(12);
    }
    EXPECT_LT(enemy->enemyLife, life);

    const auto missing = engine.files().missing();
    // Exactly one entry each: the failed load and the fallback may not be reported again during
    // the battle.
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "skeleton:ytlds.csb"), 1);
    EXPECT_EQ(engine.log().count("the hero is a built-in stand-in"), 1);
}

INSTANTIATE_TEST_SUITE_P(HeroFile, StandInBattle, ::testing::Values(nullptr, "{ not a skeleton"),
                         [](const auto& tc) { return std::string(tc.param ? "Damaged" : "Missing"); });

} // namespace
