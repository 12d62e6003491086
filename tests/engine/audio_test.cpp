// The recording audio's levels: what it records as played is the asked gain or volume times
// the player's level, and a new backend takes the levels over.
#include <gtest/gtest.h>

#include <memory>

#include <engine/audio.h>
#include <engine/engine.h>

namespace {

// Levels scale what is played and are held to the range 0 to 1. A music level of 0.5 turns an
// asked volume of 0.5 into 0.25, and the levels {2, -1} act as {1, 0}, so the volume stays 0.5 and
// the effect is silent.
TEST(AudioLevels, ScaleThePlayedGainsAndVolumesAndClamp) {
    struct Case {
        eng::AudioLevels levels;
        float gain, volume;
        float playedGain, playedVolume;
    };
    const Case cases[] = {
        {{1, 1}, 0.8f, 0.5f, 0.8f, 0.5f}, {{0.5f, 1}, 1, 0.5f, 1, 0.25f},
        {{1, 0.25f}, 0.8f, 1, 0.2f, 1},   {{0, 0}, 1, 1, 0, 0},
        {{2, -1}, 1, 0.5f, 0, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.levels.music) + " " + std::to_string(c.levels.effects));
        eng::RecordingAudio audio;
        audio.setLevels(c.levels);
        audio.setBackgroundMusicVolume(c.volume);
        audio.playEffect("hit.mp3", false, 1, 0, c.gain);
        // setLevels is recorded as a call too, even with no music started, so the volume call sits
        // at index 1 and the effect at index 2.
        ASSERT_EQ(audio.calls().size(), 3u);
        EXPECT_FLOAT_EQ(audio.calls()[1].volume, c.playedVolume);
        EXPECT_FLOAT_EQ(audio.calls()[2].gain, c.playedGain);
        EXPECT_FLOAT_EQ(audio.backgroundMusicVolume(), c.volume) << "the asked volume is kept as asked";
    }
}

TEST(AudioLevels, ChangingThemReachesThePlayingMusicAtOnce) {
    eng::RecordingAudio audio;
    audio.playBackgroundMusic("theme.mp3", true);
    audio.setBackgroundMusicVolume(0.5f);
    // Drops the calls of the set-up, so the one call left must come from setLevels itself.
    audio.clearCalls();
    audio.setLevels({0.5f, 1});
    ASSERT_EQ(audio.calls().size(), 1u);
    EXPECT_EQ(audio.calls()[0].op, "musicVolume");
    EXPECT_FLOAT_EQ(audio.calls()[0].volume, 0.25f);
}

TEST(AudioLevels, ANewBackendTakesTheLevelsOver) {
    eng::Engine engine;
    engine.audio().setLevels({0.3f, 0.6f});
    // The levels were set on the backend being replaced, so the new one can only have them if
    // setAudio carries them across.
    engine.setAudio(std::make_unique<eng::RecordingAudio>());
    EXPECT_FLOAT_EQ(engine.audio().levels().music, 0.3f);
    EXPECT_FLOAT_EQ(engine.audio().levels().effects, 0.6f);
}

} // namespace
