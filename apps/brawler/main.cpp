// brawler: parses flags, picks a backend, gives the game its host and its store, and
// runs the game (window or headless driver).
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>

#include <engine/crash_report.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/log.h>
#include <engine/node.h>
#include <engine/node_finder.h>
#include <engine/sqlite_store.h>
#include <script_driver.h>

#include "app/AppDelegate.h"
#include "app/SceneFlow.h"
#include "autoplay_run.h"
#include "battle/NewGamePage.h"
#include "game_driver.h"
#include "host/AdmobHelper.h"
#include "host/DesktopHost.h"
#include "host/RecordingHost.h"
#include "meta/MissionChoosePage.h"
#include "meta/OptionsPage.h"
#include "meta/RoleChoosePage.h"
#include "options.h"
#include "profile/GameOptions.h"
#include "replay_run.h"
#include "tools/HeroViewerPage.h"
#include "tools/SkeletonViewerPage.h"
#include <engine/kv_store.h>
#include <nlohmann/json.hpp>

#ifdef BRAWLER_HAVE_SDL
#include <sdl_platform.h>
#include <sdl_screenshot.h>
#endif
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

namespace {

// The user folder under the XDG data folder and the profile in it; the window's title.
constexpr const char* kAppName = "brawler";
constexpr const char* kProfileFile = "profile.db";
#ifdef BRAWLER_HAVE_SDL
constexpr const char* kWindowTitle = "Brawler";
#endif

// What the map and the roster would have saved, then the battle scene itself.
void startChosenPage(const Options& opt) {
    if (!opt.viewerFile.empty()) {
        const ViewerFile file = inspectViewerFile(opt.viewerFile);
        if (!file.note.empty()) eng::logLine("viewer", "\"%s\": %s", file.file.c_str(), file.note.c_str());
        eng::director().replaceScene(SkeletonViewerPage::createScene(file));
    } else if (opt.viewer) {
        eng::director().replaceScene(HeroViewerPage::createScene());
    } else if (opt.battleStage > 0) {
        eng::KeyValueStore& store = eng::store();
        store.setInt("nowPlayBigStageNumber", opt.battleStage);
        store.setInt("nowPlayLittleMissionNumber", opt.battleMission);
        store.setInt("role_choose_index", opt.battleHero);
        store.setInt("game_mode", 1);
        eng::director().replaceScene(NewGamePage::createNewGamePage());
    }
}

#ifndef BRAWLER_DATA_FROM_BIN
#define BRAWLER_DATA_FROM_BIN "../share/brawler"
#endif

// The folder holding res: beside the executable in a build tree, the installed data folder
// (share/brawler) when installed.
std::string resourceRootFor(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    std::filesystem::path dir = !ec ? self.parent_path() : std::filesystem::absolute(argv0).parent_path();
    if (std::filesystem::is_directory(dir / "res", ec)) return dir.string();
    std::filesystem::path installed = (dir / BRAWLER_DATA_FROM_BIN).lexically_normal();
    if (std::filesystem::is_directory(installed / "res", ec)) return installed.string();
    return dir.string();
}

// Clears the game's host pointer however the run ends, before the host dies.
struct HostInstall {
    explicit HostInstall(HostActivity* host) { setHostActivity(host); }
    ~HostInstall() { setHostActivity(nullptr); }
    HostInstall(const HostInstall&) = delete;
    HostInstall& operator=(const HostInstall&) = delete;
};

// Empty on success, else the reason.
std::string takeScreenshot(const std::string& path) {
#ifdef BRAWLER_HAVE_SDL
    if (!eng::renderScreenshot(eng::Engine::current(), path))
        return "cannot write the screenshot '" + path + "'";
    return {};
#else
    (void)path;
    return "screenshots need the SDL backend, which this build lacks";
#endif
}

// The state of whichever menu page is running.
nlohmann::json runningPageDump() {
    if (OptionsPage::current()) {
        nlohmann::json j = optionsPageDump();
        j["page"] = "OptionsPage";
        return j;
    }
    const std::string type = SceneFlow::runningPageType();
    nlohmann::json j = type == "MissionChoosePage"    ? missionPageDump()
                       : type == "SkeletonViewerPage" ? skeletonViewerDump()
                                                      : rosterPageDump();
    j["page"] = type;
    return j;
}

int runHeadless(const Options& opt, ReplayRun& replay) {
    std::ifstream file;
    std::istream* script = &std::cin;
    if (!opt.script.empty() && opt.script != "-") {
        // A folder opens as a stream that reads nothing, which would run an empty script.
        std::error_code ec;
        const bool folder = std::filesystem::is_directory(opt.script, ec);
        if (!folder) file.open(opt.script);
        if (!file.is_open()) {
            std::fprintf(stderr, "brawler: cannot read script '%s'%s\n", opt.script.c_str(),
                         folder ? ": it is a folder" : "");
            return 2;
        }
        script = &file;
    }
    RecordingHost host;
    HostInstall install(&host);
    replay.begin(host, false);
    AppDelegate& app = nativeEntry();
    app.applicationDidFinishLaunching();
    startChosenPage(opt);
    if (replay.playing()) {
        replay.runToEnd();
        return replay.finish();
    }
    if (opt.autoplay) {
        const int rc = runAutoplayHeadless(opt);
        if (opt.screenshot) {
            if (std::string err = takeScreenshot(*opt.screenshot); !err.empty()) {
                std::fprintf(stderr, "brawler: %s\n", err.c_str());
                return 1;
            }
        }
        const int recorded = replay.finish();
        return rc != 0 ? rc : recorded;
    }

    eng::ScriptDriver driver;
    driver.setLifecycle([&replay] { replay.enterBackground(); }, [&replay] { replay.enterForeground(); });
    addGameDriverCommands(driver, host);
    driver.addDump("battle", [] { return battleDump(); });
    driver.addDump("page", runningPageDump);
    driver.addCommand("screenshot", [](const std::vector<std::string>& args) -> std::string {
        if (args.size() != 1) return "usage: screenshot FILE.png";
        return takeScreenshot(args[0]);
    });
    if (!driver.run(*script, std::cout)) {
        std::fprintf(stderr, "%s\n", driver.error().c_str());
        return 2;
    }
    if (opt.screenshot) {
        if (std::string err = takeScreenshot(*opt.screenshot); !err.empty()) {
            std::fprintf(stderr, "brawler: %s\n", err.c_str());
            return 1;
        }
    }
    return replay.finish();
}

// Ends the game once the engine has run `frames` frames; checked at the start of each.
void endAfterFrames(long long frames) {
    eng::Engine& e = eng::Engine::current();
    e.post([frames] {
        eng::Engine& engine = eng::Engine::current();
        if (engine.frameNumber() >= frames)
            engine.director().end();
        else
            endAfterFrames(frames);
    });
}

// The test aid --crash-after: a real fatal signal, from inside a frame like a fault.
void crashAfterFrames(long long frames) {
    eng::Engine::current().addFrameStartHook([frames] {
        if (eng::Engine::current().frameNumber() >= frames) std::raise(SIGSEGV);
    });
}

// A crash or F9 leaves a report folder in the user folder.
void installReports(eng::CrashReporter& reporter, ReplayRun& replay, const std::filesystem::path& userDir) {
    std::error_code ec;
    std::filesystem::create_directories(userDir, ec);
    eng::CrashReportOptions ro;
    ro.program = kAppName;
    ro.folder = (userDir / "reports").string();
    ro.about = aboutText();
    ro.replay = &replay.recorder();
#ifdef BRAWLER_HAVE_SDL
    ro.screenshot = [](const std::string& path) { return takeScreenshot(path).empty(); };
#endif
    if (!reporter.install(std::move(ro))) return;
    replay.recorder().setKeyWatcher([&reporter](const std::string& key, bool down) {
        if (down && key == "F9") reporter.writeNow();
    });
}

int runWindow(eng::Engine& engine, const Options& opt, const std::filesystem::path& userDir,
              ReplayRun& replay) {
#ifdef BRAWLER_HAVE_SDL
    if (opt.maxFrames >= 0) endAfterFrames(opt.maxFrames);
#ifdef __EMSCRIPTEN__
    // In a page runSdlWindow never returns and this frame's stack is given back to the browser's
    // loop: the hosts live on. (The engine and the replay are main's, whose frame stays.)
    static DesktopHost host;
    static RecordingHost silentHost;
#else
    DesktopHost host;
    RecordingHost silentHost; // a replay's rewards come from the file
#endif
    HostInstall install(replay.playing() ? static_cast<HostActivity*>(&silentHost) : &host);
    replay.begin(silentHost, true);
    AppDelegate& app = nativeEntry();
    app.applicationDidFinishLaunching();
    startChosenPage(opt);
    if (opt.autoplay) installAutoplay();
    eng::SdlRunOptions so;
    so.width = opt.width;
    so.height = opt.height;
    so.mute = opt.mute;
    so.minimumWidth = kMinimumWindowWidth;
    so.minimumHeight = kMinimumWindowHeight;
    so.title = kWindowTitle;
    so.icon = engine.files().fullPath("icon/brawler-256.png");
    so.paced = !opt.unpaced;
    so.userDir = userDir.string();
    so.dataDir = engine.files().root();
    so.deviceInput = !replay.playing();
    // The player's bindings, which the options page changes while the window runs.
    so.controls = gameOptions::current().bindings;
    so.fullscreen = opt.fullscreen.value_or(gameOptions::current().fullScreen);
    gameOptions::setWindowHooks({[](bool on) { eng::setSdlFullscreen(on); },
                                 [](const eng::ControlBindings& b) { eng::setSdlControls(b); }});
    eng::SdlCallbacks callbacks;
    callbacks.onBackground = [&replay] { replay.enterBackground(); };
    callbacks.onForeground = [&replay] { replay.enterForeground(); };
    callbacks.onCannotStart = [](const std::string& reason) {
        std::fprintf(stderr, "brawler: %s; without a display, run with --headless\n", reason.c_str());
    };
    int rc = eng::runSdlWindow(engine, so, callbacks);
    gameOptions::setWindowHooks({});
    host.waitForAdverts();
    engine.stepFrame(); // a reward that arrived at the very end still lands in the store
    return rc != 0 ? rc : replay.finish();
#else
    (void)engine, (void)opt, (void)userDir, (void)replay;
    std::fprintf(stderr, "brawler: built without the window backend; run with --headless --script FILE\n");
    return 2;
#endif
}

} // namespace

#ifdef __EMSCRIPTEN__
// What the page's tests read from the running game. Texts stay valid until the next call.
extern "C" {

EMSCRIPTEN_KEEPALIVE double brawler_frame_number() {
    return static_cast<double>(eng::Engine::current().frameNumber());
}

// The running menu page's state as JSON, as the driver's "dump page" gives it.
EMSCRIPTEN_KEEPALIVE const char* brawler_page_state() {
    static std::string text;
    text = runningPageDump().dump();
    return text.c_str();
}

// "x,y": where the centre of the visible node that shows `look` is, in canvas pixels from the
// top left, as the driver's tap finds it; empty when there is none.
EMSCRIPTEN_KEEPALIVE const char* brawler_node_at(const char* look) {
    static std::string text;
    text.clear();
    if (eng::Node* n = eng::findVisibleByLook(look)) {
        const eng::Size s = n->contentSize();
        const eng::Vec2 at = n->convertToWorldSpace({s.width / 2, s.height / 2});
        const eng::Vec2 pixel = eng::director().designToFrame(at);
        text = std::to_string(pixel.x) + "," + std::to_string(pixel.y);
    }
    return text.c_str();
}

} // extern "C"
#endif

int main(int argc, char** argv) {
    Options opt;
    if (std::string err = parseOptions(argc, argv, opt); !err.empty()) {
        std::fprintf(stderr, "brawler: %s (try --help)\n", err.c_str());
        return kExitUsage;
    }
    if (opt.help) {
        std::fputs(usageText().c_str(), stdout);
        return 0;
    }
    if (opt.version) {
        std::fputs(versionText(), stdout);
        return 0;
    }
    eng::EngineOptions eo;
    eo.frameSize = {static_cast<float>(opt.width), static_cast<float>(opt.height)};
    eo.seed = opt.seed;
    eo.echoLog = opt.verbose;
    ReplayRun replay; // made before the engine, so it outlives every callback into it
    if (!replay.prepare(opt, eo)) return 2;
    if (!opt.viewerFile.empty()) {
        // Told before anything starts, so a mistyped name is not a page saying nothing.
        const ViewerFile file = inspectViewerFile(opt.viewerFile);
        if (!file.error.empty()) {
            std::fprintf(stderr, "brawler: %s\n", file.error.c_str());
            return 2;
        }
        opt.viewerFile = file.file;
    }
    eng::Engine engine(eo);
    const std::string resourceRoot = opt.resourceRoot.empty() ? resourceRootFor(argv[0]) : opt.resourceRoot;
    engine.files().setRoot(resourceRoot);
    // Without the pack every page is black, which reads as a hang; say where it was looked for.
    if (std::error_code ec; !std::filesystem::is_directory(std::filesystem::path(resourceRoot) / "res", ec)) {
        std::fprintf(stderr, "brawler: no res folder in %s: nothing will be drawn (pass --res DIR)\n",
                     resourceRoot.c_str());
    }

    // Window runs keep their profile and log in the user folder; headless runs keep the
    // profile in memory and write no files unless told to.
    const std::filesystem::path userDir =
        opt.userDir.empty()
            ? std::filesystem::path(eng::defaultStorePath(kAppName, kProfileFile)).parent_path()
            : std::filesystem::path(opt.userDir);
    if (!opt.headless) {
        std::error_code ec;
        std::filesystem::create_directories(userDir, ec);
    }
    std::optional<std::string> logFile = opt.logFile;
    if (!logFile && !opt.headless) {
        // The previous run's log is kept beside the new one.
        std::error_code ec;
        std::filesystem::rename(userDir / "log.txt", userDir / "log.prev.txt", ec);
        logFile = (userDir / "log.txt").string();
    }
    if (logFile && !engine.log().setFile(*logFile))
        std::fprintf(stderr, "brawler: cannot write the log file '%s'\n", logFile->c_str());

    if (opt.profile) {
        engine.setStore(eng::SqliteStore::open(*opt.profile));
    } else if (!opt.headless && !replay.playing() && !opt.autoplay) {
        // A replay never touches the user's profile, and the attract mode plays on a profile
        // of its own in memory: it must not spend the player's coins.
        engine.setStore(eng::SqliteStore::open((userDir / kProfileFile).string()));
    }

    eng::CrashReporter reporter; // dies before the engine it hooks into
    if (replay.keepsReport()) installReports(reporter, replay, userDir);
    if (opt.crashAfter >= 0) crashAfterFrames(opt.crashAfter);

    if (opt.headless) return runHeadless(opt, replay);
    return runWindow(engine, opt, userDir, replay);
}
