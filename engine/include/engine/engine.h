// The engine context: owns every engine service for the life of one game run and
// drives frames. Exactly one exists at a time (a second is logged as misuse and never
// becomes current); engine code and the game reach it through the free accessors below.
// current() with no engine stops the program. Tests make one per test.
//
// One frame (stepFrame), in this order:
//   0. run the frame-start hooks (input sources that are not devices: a bot, a replay)
//   1. run tasks posted from other threads (post)
//   2. deliver queued input events (touches, then keys; the menu focus takes its keys)
//   3. step every running action by one frame interval
//   4. run scheduled per-node updates with dt = the frame interval
//   5. advance a running scene transition
//   6. release nodes removed during the frame; commit the store's pending writes
//   7. draw (when a renderer is attached)
// While the frame clock is stopped (background) stepFrame runs steps 0 and 1 and still
// commits the store, so what a posted task writes then (a reward) is saved in that frame.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/geometry.h"

namespace eng {

class ActionManager;
class Audio;
class Director;
class EventDispatcher;
class FileSystem;
class FontLibrary;
class KeyValueStore;
class Log;
class MenuFocus;
class Node;
class Random;
class Renderer;
class Scheduler;
class SpriteFrameCache;
class TextureCache;

struct EngineOptions {
    Size frameSize{960, 640};  // the window or screen in pixels
    Size designSize{960, 640}; // fixed-height policy: height always fills, width follows
    std::uint64_t seed = 1;
    bool echoLog = false; // copy log lines to stderr
};

class Engine {
public:
    explicit Engine(EngineOptions options = {});
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    static Engine& current();
    static bool exists();

    // One frame as listed at the top of this header.
    void stepFrame();
    void runFrames(int n) {
        for (int i = 0; i < n; ++i)
            stepFrame();
    }
    // Frames stepped since start-up (only frames with the clock running count).
    std::int64_t frameNumber() const { return m_frameNumber; }
    double frameInterval() const { return m_frameInterval; }
    void setFrameInterval(double seconds) { m_frameInterval = seconds; }

    // Runs fn on the game thread at the start of the next frame. Thread-safe.
    void post(std::function<void()> fn);

    // Runs hook at the start of every frame, before posted tasks and input delivery, also
    // while the clock is stopped. Game thread only, never from inside a hook; hooks live as
    // long as the engine.
    void addFrameStartHook(std::function<void()> hook) { m_frameStartHooks.push_back(std::move(hook)); }

    // Keeps a removed node alive until the end of the current frame.
    void deferRelease(std::shared_ptr<Node> node);

    Log& log() { return *m_log; }
    Random& random() { return *m_random; }
    FileSystem& files() { return *m_files; }
    TextureCache& textures() { return *m_textures; }
    SpriteFrameCache& frames() { return *m_frames; }
    FontLibrary& fonts() { return *m_fonts; }
    Audio& audio() { return *m_audio; }
    KeyValueStore& store() { return *m_store; }
    Director& director() { return *m_director; }
    Scheduler& scheduler() { return *m_scheduler; }
    ActionManager& actions() { return *m_actions; }
    EventDispatcher& events() { return *m_events; }
    MenuFocus& menuFocus() { return *m_menuFocus; }

    // Backends replace the defaults (recording audio, memory store, no renderer). A new
    // audio takes over the old one's levels.
    void setAudio(std::unique_ptr<Audio> audio);
    void setStore(std::unique_ptr<KeyValueStore> store);
    void setRenderer(Renderer* renderer) { m_renderer = renderer; } // not owned
    Renderer* renderer() const { return m_renderer; }

    const EngineOptions& options() const { return m_options; }

private:
    void runPostedTasks();

    EngineOptions m_options;
    double m_frameInterval = 0.025;
    std::int64_t m_frameNumber = 0;

    std::unique_ptr<Log> m_log;
    std::unique_ptr<Random> m_random;
    std::unique_ptr<FileSystem> m_files;
    std::unique_ptr<TextureCache> m_textures;
    std::unique_ptr<SpriteFrameCache> m_frames;
    std::unique_ptr<FontLibrary> m_fonts;
    std::unique_ptr<Audio> m_audio;
    std::unique_ptr<KeyValueStore> m_store;
    std::unique_ptr<ActionManager> m_actions;
    std::unique_ptr<Scheduler> m_scheduler;
    std::unique_ptr<EventDispatcher> m_events;
    std::unique_ptr<MenuFocus> m_menuFocus;
    std::unique_ptr<Director> m_director;
    Renderer* m_renderer = nullptr;

    std::vector<std::function<void()>> m_frameStartHooks;
    std::mutex m_postMutex;
    std::vector<std::function<void()>> m_posted;
    std::vector<std::shared_ptr<Node>> m_released;
};

// Accessors to the current engine's services.
inline Engine& engine() {
    return Engine::current();
}
Log& log();
Random& random();
FileSystem& files();
TextureCache& textures();
SpriteFrameCache& frames();
Audio& audio();
KeyValueStore& store();
Director& director();

} // namespace eng
