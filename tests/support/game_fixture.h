// A fresh engine with the generated resource pack, as the game runs it.
#pragma once

#include <gtest/gtest.h>

#include <engine/audio.h>
#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/touch.h>

#include <memory>

// Gives each test its own engine, since GoogleTest builds a new fixture object per test, and
// drives it by stepped frames.
class GameFixture : public ::testing::Test {
protected:
    explicit GameFixture(eng::Size frame = {960, 640}) : engine(options(frame)) {
        engine.files().setRoot(BRAWLER_RES_ROOT);
    }
    // Static, as it runs before the engine member exists.
    static eng::EngineOptions options(eng::Size frame) {
        eng::EngineOptions o;
        o.frameSize = frame;
        return o;
    }
    eng::RecordingAudio& audio() { return static_cast<eng::RecordingAudio&>(engine.audio()); }
    // Began and Ended get a frame each, so one tap advances the engine by two frames.
    void tapAt(eng::Vec2 at, int id = 1) {
        engine.events().queueTouch(eng::TouchPhase::Began, id, at);
        engine.stepFrame();
        engine.events().queueTouch(eng::TouchPhase::Ended, id, at);
        engine.stepFrame();
    }

    eng::Engine engine;
};
