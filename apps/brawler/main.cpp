// brawler: parses flags, picks a backend, gives the game its host and its store, and
// runs the game (window or headless driver).
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/script_driver.h>
#include <engine/sqlite_store.h>

#include "app/AppDelegate.h"
#include "game_driver.h"
#include "host/AdmobHelper.h"
#include "host/DesktopHost.h"
#include "host/RecordingHost.h"
#include "options.h"

#ifdef BRAWLER_HAVE_SDL
#include <sdl_platform.h>
#endif

namespace {

std::string executableDir(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path().string();
    return std::filesystem::absolute(argv0).parent_path().string();
}

// Clears the game's host pointer however the run ends, before the host dies.
struct HostInstall {
    explicit HostInstall(HostActivity* host) { setHostActivity(host); }
    ~HostInstall() { setHostActivity(nullptr); }
    HostInstall(const HostInstall&) = delete;
    HostInstall& operator=(const HostInstall&) = delete;
};

int runHeadless(const Options& opt) {
    std::ifstream file;
    std::istream* script = &std::cin;
    if (opt.script != "-") {
        file.open(opt.script);
        if (!file) {
            std::fprintf(stderr, "brawler: cannot read script '%s'\n", opt.script.c_str());
            return 2;
        }
        script = &file;
    }
    RecordingHost host;
    HostInstall install(&host);
    AppDelegate& app = nativeEntry();
    app.applicationDidFinishLaunching();

    eng::ScriptDriver driver;
    driver.setLifecycle([&app] { app.applicationDidEnterBackground(); },
                        [&app] { app.applicationWillEnterForeground(); });
    addGameDriverCommands(driver, host);
    if (!driver.run(*script, std::cout)) {
        std::fprintf(stderr, "%s\n", driver.error().c_str());
        return 2;
    }
    return 0;
}

int runWindow(eng::Engine& engine, const Options& opt) {
#ifdef BRAWLER_HAVE_SDL
    DesktopHost host;
    HostInstall install(&host);
    AppDelegate& app = nativeEntry();
    app.applicationDidFinishLaunching();
    eng::SdlRunOptions so;
    so.width = opt.width;
    so.height = opt.height;
    eng::SdlCallbacks callbacks;
    callbacks.onBackground = [&app] { app.applicationDidEnterBackground(); };
    callbacks.onForeground = [&app] { app.applicationWillEnterForeground(); };
    int rc = eng::runSdlWindow(engine, so, callbacks);
    host.waitForAdverts();
    engine.stepFrame(); // a reward that arrived at the very end still lands in the store
    return rc;
#else
    (void)engine, (void)opt;
    std::fprintf(stderr, "brawler: built without the window backend; run with --headless --script FILE\n");
    return 2;
#endif
}

} // namespace

int main(int argc, char** argv) {
    Options opt;
    if (std::string err = parseOptions(argc, argv, opt); !err.empty()) {
        std::fprintf(stderr, "brawler: %s\n%s", err.c_str(), usageText());
        return 2;
    }
    if (opt.help) {
        std::fputs(usageText(), stdout);
        return 0;
    }
    eng::EngineOptions eo;
    eo.frameSize = {static_cast<float>(opt.width), static_cast<float>(opt.height)};
    eo.seed = opt.seed;
    eo.echoLog = opt.verbose;
    eng::Engine engine(eo);
    engine.files().setRoot(opt.resourceRoot.empty() ? executableDir(argv[0]) : opt.resourceRoot);

    // Headless runs keep the profile in memory unless told otherwise; the desktop keeps it
    // in the user's data folder.
    if (opt.profile) {
        engine.setStore(eng::SqliteStore::open(*opt.profile));
    } else if (!opt.headless) {
        engine.setStore(eng::SqliteStore::open(eng::defaultProfilePath()));
    }

    if (opt.headless) return runHeadless(opt);
    return runWindow(engine, opt);
}
