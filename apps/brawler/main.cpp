// brawler: picks a backend and runs the game.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/script_driver.h>

#include "app/AppDelegate.h"
#include "options.h"

namespace {

std::string executableDir(const char* argv0) {
    std::error_code ec;
    auto self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) return self.parent_path().string();
    return std::filesystem::absolute(argv0).parent_path().string();
}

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
    AppDelegate& app = nativeEntry();
    app.applicationDidFinishLaunching();

    eng::ScriptDriver driver;
    driver.setLifecycle([&app] { app.applicationDidEnterBackground(); },
                        [&app] { app.applicationWillEnterForeground(); });
    if (!driver.run(*script, std::cout)) {
        std::fprintf(stderr, "%s\n", driver.error().c_str());
        return 2;
    }
    return 0;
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

    if (opt.headless) return runHeadless(opt);
    std::fprintf(stderr, "brawler: this build has no window backend yet; run with --headless --script FILE\n");
    return 2;
}
