// Command-line flags of the brawler executable.
#pragma once

#include <optional>
#include <string>

struct Options {
    bool headless = false;
    std::string script; // headless: script file, "-" for standard input
    int width = 960;
    int height = 640;
    unsigned long long seed = 1;
    std::optional<std::string> profile; // store file; headless default is memory
    std::string resourceRoot;           // folder holding "res"; default: beside the executable
    std::string userDir;                // profile, log and screenshots; default: the user's data folder
    std::optional<std::string> logFile;
    std::optional<std::string> screenshot; // headless: written after the script ran
    // --fullscreen / --windowed; else the player's option
    std::optional<bool> fullscreen;
    bool viewer = false;    // the hero viewer instead of the game, or with viewerFile:
    std::string viewerFile; // --viewer FILE: the viewer of this skeleton file
    int battleStage = 0;    // --battle S:M:H: straight into a battle (0: no)
    int battleMission = 0;
    int battleHero = 0;
    long long maxFrames = -1;  // stop after this many frames (smoke runs)
    bool autoplay = false;     // the built-in player plays (one battle with --battle)
    bool campaign = false;     // autoplay: the whole game from the title page
    std::string record;        // --record FILE: write the run's input and final state hash
    std::string replay;        // --replay FILE: play a recording back (its seed, size and start win)
    bool crashReports = false; // headless: keep the replay in memory for a report (window runs always do)
    long long crashAfter = -1; // a test aid: die of SIGSEGV once this many frames have run
    bool mute = false;
    bool unpaced = false; // window: frames as fast as they go, not at 40 per second (tests)
    bool verbose = false;
    bool help = false;
    bool version = false;
};

// The smallest window (and --size): half the design size, where the smallest labels are still
// legible. Any shape at or above it shows whole pages: narrower than 3:2 gets bars.
constexpr int kMinimumWindowWidth = 480;
constexpr int kMinimumWindowHeight = 320;

// Exit code of a usage error, as sysexits.h has it.
constexpr int kExitUsage = 64;

// "S:M:H" (stage and mission 1-6, hero 1-3) into out's battle choice; false, out untouched,
// for anything else.
bool parseBattleChoice(const std::string& text, Options& out);

// Returns an error text, or empty on success.
std::string parseOptions(int argc, char** argv, Options& out);
// The flags, then the in-game keys as the battle binds them.
std::string usageText();
const char* versionText();
// about.txt of a report: the version, then the build as configured.
std::string aboutText();
