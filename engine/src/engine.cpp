#include "engine/engine.h"

#include <cstdio>
#include <cstdlib>

#include "engine/actions.h"
#include "engine/audio.h"
#include "engine/check.h"
#include "engine/director.h"
#include "engine/file_system.h"
#include "engine/font.h"
#include "engine/kv_store.h"
#include "engine/log.h"
#include "engine/menu_focus.h"
#include "engine/node.h"
#include "engine/random.h"
#include "engine/renderer.h"
#include "engine/scheduler.h"
#include "engine/texture.h"
#include "engine/touch.h"

namespace eng {

namespace {
Engine* g_current = nullptr;
} // namespace

Engine::Engine(EngineOptions options) : m_options(options) {
    // A second engine is built but never made current, so every service the first one
    // handed out stays valid.
    const bool first = g_current == nullptr;
    if (first) g_current = this;
    m_log = std::make_unique<Log>();
    m_log->setEcho(options.echoLog);
    m_random = std::make_unique<Random>(options.seed);
    m_files = std::make_unique<FileSystem>();
    m_textures = std::make_unique<TextureCache>();
    m_frames = std::make_unique<SpriteFrameCache>();
    m_fonts = std::make_unique<FontLibrary>();
    m_audio = std::make_unique<RecordingAudio>();
    m_store = std::make_unique<MemoryStore>();
    m_actions = std::make_unique<ActionManager>();
    m_scheduler = std::make_unique<Scheduler>();
    m_events = std::make_unique<EventDispatcher>();
    m_director = std::make_unique<Director>(options.frameSize, options.designSize);
    m_menuFocus = std::make_unique<MenuFocus>();
    m_events->setMenuFocus(m_menuFocus.get());
    m_director->setOverlay([focus = m_menuFocus.get()](Renderer& r) { focus->draw(r); });
    ENG_CHECK(first, "only one engine may exist at a time; the new one never becomes current");
}

Engine::~Engine() {
    // Scenes go first, while every service they may call into still exists.
    m_director->shutdown();
    m_events->reset();
    m_released.clear();
    m_actions.reset();
    m_scheduler.reset();
    m_released.clear();
    if (m_store) m_store->commit();
    if (g_current == this) g_current = nullptr;
}

Engine& Engine::current() {
    // Misuse with no safe result (nothing to hand back, no log to write to): it stops the
    // program in every build rather than run on through a null reference.
    if (!g_current) [[unlikely]] {
        std::fputs("misuse: Engine::current() with no engine; ask Engine::exists() first\n", stderr);
        std::abort();
    }
    return *g_current;
}

bool Engine::exists() {
    return g_current != nullptr;
}

void Engine::setAudio(std::unique_ptr<Audio> audio) {
    // The player's levels outlive a change of backend (the window swaps its device in).
    if (m_audio && audio) audio->setLevels(m_audio->levels());
    m_audio = std::move(audio);
}

void Engine::setStore(std::unique_ptr<KeyValueStore> store) {
    if (m_store) m_store->commit();
    m_store = std::move(store);
}

void Engine::post(std::function<void()> fn) {
    std::lock_guard lock(m_postMutex);
    m_posted.push_back(std::move(fn));
}

void Engine::runPostedTasks() {
    std::vector<std::function<void()>> tasks;
    {
        std::lock_guard lock(m_postMutex);
        tasks.swap(m_posted);
    }
    for (auto& t : tasks)
        t();
}

void Engine::deferRelease(std::shared_ptr<Node> node) {
    if (node) m_released.push_back(std::move(node));
}

void Engine::stepFrame() {
    for (const auto& hook : m_frameStartHooks)
        hook();
    runPostedTasks();
    if (m_director->isAnimating()) {
        const double dt = m_frameInterval;
        m_events->deliver(m_director->runningScene(), m_director->isInTransition());
        m_actions->step(dt);
        m_scheduler->runUpdates(static_cast<float>(dt));
        m_director->stepTransition(dt);
        // Releasing can cascade (a node's children, their actions): loop until quiet.
        while (!m_released.empty()) {
            std::vector<std::shared_ptr<Node>> batch;
            batch.swap(m_released);
        }
        ++m_frameNumber;
    }
    m_store->commit();
    if (m_renderer && m_director->isAnimating() && m_director->runningScene()) m_director->draw(*m_renderer);
}

Log& log() {
    return Engine::current().log();
}
Random& random() {
    return Engine::current().random();
}
FileSystem& files() {
    return Engine::current().files();
}
TextureCache& textures() {
    return Engine::current().textures();
}
SpriteFrameCache& frames() {
    return Engine::current().frames();
}
Audio& audio() {
    return Engine::current().audio();
}
KeyValueStore& store() {
    return Engine::current().store();
}
Director& director() {
    return Engine::current().director();
}

} // namespace eng
