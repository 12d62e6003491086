/*
 * Keeps the single application object and carries out the launch. The host's entry call creates
 * the object, and the launch hook then sets up the view, frame interval, resource path and
 * options. It runs the title scene last, because building that page already measures the visible
 * area and asks for pictures.
 */
#include "app/AppDelegate.h"

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/log.h>

#include "app/FirstPage.h"
#include "meta/OptionsPage.h"
#include "profile/GameOptions.h"

namespace {
std::unique_ptr<AppDelegate> g_app;
} // namespace

AppDelegate& nativeEntry() {
    eng::logLine("main", "native entry: creating the application");
    g_app = std::make_unique<AppDelegate>();
    return *g_app;
}

AppDelegate* currentApp() {
    return g_app.get();
}

bool AppDelegate::applicationDidFinishLaunching() {
    eng::Engine& engine = eng::Engine::current();
    eng::Director& director = engine.director();
    // The window-backed view of desktop builds is made by the platform before launch.
    director.setDesignResolution({960, 640});
    director.setMinimumVisibleWidth(kNarrowestPageWidth);
    director.setDisplayStats(false);
    // Seconds per frame: 1 / 0.025 gives 40 frames a second.
    engine.setFrameInterval(0.025);
    engine.files().addSearchPath("res");
    gameOptions::load(engine.store());
    engine.events().setAppKeyHandler(&OptionsPage::appKey);
    director.runWithScene(FirstPage::createFirstPageScene());
    return true;
}

void AppDelegate::applicationDidEnterBackground() {
    eng::director().stopAnimation();
}

void AppDelegate::applicationWillEnterForeground() {
    eng::director().startAnimation();
}
