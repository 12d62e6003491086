/*
 * Turns the command line into an Options record and builds the help, version and build texts.
 * parseOptions walks the arguments once, filling the record as it goes, then checks which flags
 * may go together; an empty string means success, other text is the error for the caller to print.
 * The help text takes its key lists from the battle bindings and the menu focus table, so it
 * follows them when they change.
 */
#include "options.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <string>
#include <vector>

#include <engine/menu_focus.h>

#include "battle/input_bindings.h"

namespace {

// Both numbers must be from 1 to 16384, and each from_chars call must stop exactly at the end of
// its part: "12x34x5" splits at the first x, the second call stops at the next one, and the text
// is refused. The outputs may already be changed when this returns false.
bool parseSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    auto [p1, e1] = std::from_chars(s.data(), s.data() + x, w);
    auto [p2, e2] = std::from_chars(s.data() + x + 1, s.data() + s.size(), h);
    return e1 == std::errc() && e2 == std::errc() && p1 == s.data() + x && p2 == s.data() + s.size() &&
           w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

} // namespace

// The extra %c catches trailing text: "1:2:3" makes three conversions and passes, "1:2:3x" makes
// four and "1:2" only two, and both are refused. The output is written only once the numbers are
// in range, so a refused text leaves it as it was. Stages start at 1 because a battleStage of 0
// means that no battle was chosen.
bool parseBattleChoice(const std::string& text, Options& out) {
    int st = 0, mi = 0, he = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%d:%d:%d%c", &st, &mi, &he, &tail) != 3 || st < 1 || st > 6 || mi < 1 ||
        mi > 6 || he < 1 || he > 3)
        return false;
    out.battleStage = st;
    out.battleMission = mi;
    out.battleHero = he;
    return true;
}

const char* versionText() {
    return "brawler 0.1.0\n";
}

#ifndef BRAWLER_BUILD_TYPE
// This must be a string literal, as must the commit below, since aboutText joins them to the text
// around them at compile time.
#define BRAWLER_BUILD_TYPE "unknown"
#endif
#ifndef BRAWLER_COMMIT
#define BRAWLER_COMMIT "unknown"
#endif

std::string aboutText() {
    std::string s = versionText();
    s += "build: " BRAWLER_BUILD_TYPE "\n";
#if defined(__clang__)
    // Clang defines __GNUC__ as well, so it has to be tested first or it would be reported as gcc.
    s += "compiler: clang " __clang_version__ "\n";
#elif defined(__GNUC__)
    s += "compiler: gcc " __VERSION__ "\n";
#endif
    s += "commit: " BRAWLER_COMMIT " (when the build was configured)\n";
    return s;
}

namespace {

// Each battle control with its default keys and controller inputs, as the bindings give them.
std::string battleKeysText() {
    const eng::ControlBindings bindings = battleControlBindings();
    // Appends the inputs bound to one control. A comma goes in only when the text does not end in
    // a space, so the first input after the padding or after "; " gets none, while a trigger that
    // follows a button is still set apart from it.
    auto inputsOf = [](eng::ControlId control, const std::vector<eng::InputBinding>& list, std::string& out) {
        for (const eng::InputBinding& b : list) {
            if (b.control != control) continue;
            if (!out.empty() && out.back() != ' ') out += ", ";
            out += b.input;
        }
    };
    std::string text = "in a battle (keys; controller):\n";
    for (eng::ControlId c = 0; c < BattleControl::Count; ++c) {
        std::string line = std::string("  ") + battleControlName(c);
        // Pads to 20 characters, or by one space when the name is longer: a line of 9 characters
        // grows to 20, one of 25 to 26. inputsOf relies on that closing space.
        line.resize(std::max<std::size_t>(line.size() + 1, 20), ' ');
        inputsOf(c, bindings.keys, line);
        line += "; ";
        inputsOf(c, bindings.padButtons, line);
        inputsOf(c, bindings.padTriggers, line);
        text += line + "\n";
    }
    return text;
}

// The menus' keys and controller buttons, as the menu focus reads them.
std::string menuKeysText() {
    struct Row {
        const char* name;
        std::vector<eng::MenuMove> moves;
    };
    using M = eng::MenuMove;
    const Row rows[] = {{"move the focus", {M::Up, M::Down, M::Left, M::Right}},
                        {"press it", {M::Press}},
                        {"back, close", {M::Back}}};
    std::string text = "on the menus (keys; controller):\n";
    for (const Row& r : rows) {
        std::string keys, pad;
        for (const eng::MenuKey& k : eng::menuKeys()) {
            if (std::find(r.moves.begin(), r.moves.end(), k.move) == r.moves.end()) continue;
            const std::string name = k.key;
            // Controller buttons are told from keys by the "Pad " prefix, whose four characters
            // are then cut off: "Pad X" would be listed as "X".
            std::string& to = name.starts_with("Pad ") ? pad : keys;
            to += (to.empty() ? "" : ", ") + (name.starts_with("Pad ") ? name.substr(4) : name);
        }
        std::string line = std::string("  ") + r.name;
        line.resize(std::max<std::size_t>(line.size() + 1, 20), ' ');
        text += line + keys + "; " + pad + "\n";
    }
    return text;
}

} // namespace

// The adjacent literals join into one before any + is applied, so each + has a std::string on one
// side.
std::string usageText() {
    return "usage: brawler [options]\n"
           "  (no options)      open the game window\n"
           "  --headless        no window and no sound device: run the --script, --replay or --autoplay\n"
           "  --script FILE     automation script ('-' reads standard input)\n"
           "  --screenshot FILE headless: write a PNG of the last frame when the script or autoplay ends\n"
           "  --battle S:M:H    go straight into stage S mission M with hero H\n"
           "  --viewer [FILE]   the hero viewer: every hero and animation, frame by frame; with\n"
           "                    FILE (a Spine JSON with its atlas beside it, or a skeleton file)\n"
           "                    that skeleton's animations and skins\n"
           "  --size WxH        window or visible size in pixels (default 960x640)\n"
           "  --fullscreen      start in full screen (F11 or Alt+Enter toggles)\n"
           "  --windowed        start in a window (the default, unless the options page says full screen)\n"
           "  --seed N          seed of the game's random numbers (default 1)\n"
           "  --profile PATH    saved-profile store (default: profile.db in the user folder;\n"
           "                    headless runs keep it in memory unless this is given)\n"
           "  --user-dir DIR    user folder for the profile, log.txt and screenshots\n"
           "                    (default: $XDG_DATA_HOME/brawler or ~/.local/share/brawler)\n"
           "  --res DIR         folder that holds the res folder (default: beside the executable)\n"
           "  --max-frames N    end the game after N frames (smoke runs; autoplay's frame budget)\n"
           "  --autoplay        the built-in player plays: with --battle one mission, headless it\n"
           "                    prints a JSON summary line; in the window an attract mode\n"
           "  --campaign        with --autoplay: the whole game from the title page, a summary\n"
           "                    line per battle and one for the furthest mission reached\n"
           "  --record FILE     write the run's input and final state hash to FILE\n"
           "  --replay FILE     play FILE back exactly (its seed, size and start win) on a\n"
           "                    profile in memory; prints the state hash, exit 1 on a mismatch\n"
           "  --crash-reports   headless: keep the run's replay in memory and write a report\n"
           "                    folder on a crash or on F9 (window runs always do)\n"
           "  --crash-after N   a test aid: crash (SIGSEGV) once N frames have run\n"
           "  --mute            no sound\n"
           "  --unpaced         window: frames as fast as they go, not 40 a second, drawn as\n"
           "                    after a stall (tests; what happens is the same, frame for frame)\n"
           "  --log-file FILE   write the debug log to FILE (window runs: log.txt in the user folder)\n"
           "  --verbose         copy the debug log to standard error\n"
           "  --version         print the version\n"
           "  --help            this text\n"
           "\n" +
           battleKeysText() + "  (the controller's left stick walks too)\n" + menuKeysText() +
           "  (the left stick moves the focus too; Escape on the title asks to quit)\n"
           "  (the options page, F1 or the title's gear, binds other keys and buttons)\n"
           "in the window:\n"
           "  F1                options page on / off, over any page (a battle pauses)\n"
           "  F11, Alt+Enter    full screen on / off\n"
           "  F12               screenshot into the user folder\n"
           "  F9                crash-report folder now, the game goes on\n"
           "  F3                hit-box overlay on / off (in a battle)\n";
}

// When two flags set the same field, the later one wins. The first error ends the parse and leaves
// the record partly filled, so the caller must give up on a non-empty result, as main does before
// it starts the engine.
std::string parseOptions(int argc, char** argv, Options& out) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Takes the next argument as the flag's value and moves i past it, so the loop does not
        // read it as a flag. A missing or empty value gives false. One that starts with a dash is
        // accepted, which is how "--script -" gets through.
        auto value = [&](std::string& v) -> bool {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return !v.empty();
        };
        std::string v;
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--script") {
            if (!value(out.script)) return "--script needs a file";
        } else if (a == "--size") {
            if (!value(v) || !parseSize(v, out.width, out.height)) return "--size needs WxH, e.g. 1136x640";
            if (out.width < kMinimumWindowWidth || out.height < kMinimumWindowHeight)
                return "--size " + v + " is below the smallest window, " +
                       std::to_string(kMinimumWindowWidth) + "x" + std::to_string(kMinimumWindowHeight);
        } else if (a == "--seed") {
            if (!value(v)) return "--seed needs a number";
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out.seed);
            // from_chars stops at the first character it cannot use, so the pointer must have
            // reached the end: "12ab" reads as 12 but is refused. A number too large for the field
            // comes back as an error code.
            if (ec != std::errc() || p != v.data() + v.size()) return "--seed needs a number";
        } else if (a == "--profile") {
            if (!value(v)) return "--profile needs a path";
            out.profile = v;
        } else if (a == "--user-dir") {
            if (!value(out.userDir)) return "--user-dir needs a folder";
        } else if (a == "--res") {
            if (!value(out.resourceRoot)) return "--res needs a folder";
        } else if (a == "--log-file") {
            if (!value(v)) return "--log-file needs a file";
            out.logFile = v;
        } else if (a == "--screenshot") {
            if (!value(v)) return "--screenshot needs a file";
            out.screenshot = v;
        } else if (a == "--max-frames") {
            if (!value(v)) return "--max-frames needs a number";
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out.maxFrames);
            // Zero is a valid count. Below zero is refused because main and the autoplay runs read
            // a negative maxFrames as none given.
            if (ec != std::errc() || p != v.data() + v.size() || out.maxFrames < 0)
                return "--max-frames needs a number";
        } else if (a == "--crash-after") {
            if (!value(v)) return "--crash-after needs a number";
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out.crashAfter);
            if (ec != std::errc() || p != v.data() + v.size() || out.crashAfter < 0)
                return "--crash-after needs a number";
        } else if (a == "--crash-reports") {
            out.crashReports = true;
        } else if (a == "--record") {
            if (!value(out.record)) return "--record needs a file";
        } else if (a == "--replay") {
            if (!value(out.replay)) return "--replay needs a file";
        } else if (a == "--battle") {
            if (!value(v) || !parseBattleChoice(v, out))
                return "--battle needs STAGE:MISSION:HERO, e.g. 1:1:1 (stage and mission 1-6, hero 1-3)";
        } else if (a == "--autoplay") {
            out.autoplay = true;
        } else if (a == "--campaign") {
            out.campaign = true;
        } else if (a == "--viewer") {
            // Set with or without a file, so the checks after the loop need only this flag. A
            // following word that starts with a dash is left to the loop: "--viewer --mute" opens
            // the hero viewer and mutes.
            out.viewer = true;
            // The file is optional: without one this is the hero viewer.
            if (i + 1 < argc && argv[i + 1][0] != '-' && argv[i + 1][0] != '\0') out.viewerFile = argv[++i];
        } else if (a == "--fullscreen") {
            // Stays unset when neither this nor --windowed is given, so that the saved full-screen
            // option decides.
            out.fullscreen = true;
        } else if (a == "--windowed") {
            out.fullscreen = false;
        } else if (a == "--mute") {
            out.mute = true;
        } else if (a == "--unpaced") {
            out.unpaced = true;
        } else if (a == "--verbose") {
            out.verbose = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else if (a == "--version") {
            out.version = true;
        } else {
            return "unknown option '" + a + "'";
        }
    }
    // The checks on combinations wait until the arguments are all read, so the order of the flags
    // does not matter.
    if (!out.replay.empty() && (!out.script.empty() || out.profile))
        return "--replay plays the recorded input on the recorded profile; drop --script and --profile";
    if (!out.replay.empty() && out.autoplay) return "--replay plays the recorded input; drop --autoplay";
    if (out.campaign && !out.autoplay) return "--campaign needs --autoplay";
    // startChosenPage would replace the first page with the battle or the viewer, and the campaign
    // could not begin there.
    if (out.campaign && (out.battleStage > 0 || out.viewer)) return "--campaign starts from the title page";
    if (out.autoplay && !out.script.empty()) return "--autoplay and --script both drive the game; choose one";
    if (out.autoplay && out.viewer) return "--autoplay plays battles, not the viewer";
    // Headless without --campaign plays a single battle, which has to be chosen beforehand. In a
    // window the pilot finds its own way through the menus, so neither flag is needed there.
    if (out.headless && out.autoplay && !out.campaign && out.battleStage == 0)
        return "--headless --autoplay needs --battle S:M:H or --campaign";
    // --help and --version are let through because main answers them before it runs anything;
    // otherwise asking for help together with --headless would give an error.
    if (out.headless && out.script.empty() && out.replay.empty() && !out.autoplay && !out.help &&
        !out.version)
        return "--headless needs --script FILE (or - for standard input), --replay FILE or --autoplay";
    return {};
}
