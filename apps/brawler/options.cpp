#include "options.h"

#include <charconv>
#include <cstring>

namespace {

bool parseSize(const std::string& s, int& w, int& h) {
    auto x = s.find('x');
    if (x == std::string::npos) return false;
    auto [p1, e1] = std::from_chars(s.data(), s.data() + x, w);
    auto [p2, e2] = std::from_chars(s.data() + x + 1, s.data() + s.size(), h);
    return e1 == std::errc() && e2 == std::errc() && p1 == s.data() + x && p2 == s.data() + s.size() && w > 0 &&
           h > 0 && w <= 16384 && h <= 16384;
}

} // namespace

const char* usageText() {
    return "usage: brawler [--headless --script FILE|-] [--size WxH] [--seed N] [--profile PATH]\n"
           "               [--res DIR] [--verbose]\n"
           "  (no flags)        open the game window\n"
           "  --headless        no window and no sound device; run the --script\n"
           "  --script FILE     automation script ('-' reads standard input)\n"
           "  --size WxH        visible size in pixels (default 960x640)\n"
           "  --seed N          seed of the game's random numbers (default 1)\n"
           "  --profile PATH    saved-profile store (headless default: in memory)\n"
           "  --res DIR         folder that holds the res folder (default: beside the executable)\n"
           "  --verbose         copy the debug log to standard error\n";
}

std::string parseOptions(int argc, char** argv, Options& out) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        auto value = [&](std::string& v) -> bool {
            if (i + 1 >= argc) return false;
            v = argv[++i];
            return true;
        };
        std::string v;
        if (a == "--headless") {
            out.headless = true;
        } else if (a == "--script") {
            if (!value(out.script)) return "--script needs a file";
        } else if (a == "--size") {
            if (!value(v) || !parseSize(v, out.width, out.height)) return "--size needs WxH, e.g. 1136x640";
        } else if (a == "--seed") {
            if (!value(v)) return "--seed needs a number";
            auto [p, ec] = std::from_chars(v.data(), v.data() + v.size(), out.seed);
            if (ec != std::errc() || p != v.data() + v.size()) return "--seed needs a number";
        } else if (a == "--profile") {
            if (!value(v) || v.empty()) return "--profile needs a path";
            out.profile = v;
        } else if (a == "--res") {
            if (!value(out.resourceRoot)) return "--res needs a folder";
        } else if (a == "--verbose") {
            out.verbose = true;
        } else if (a == "--help" || a == "-h") {
            out.help = true;
        } else {
            return "unknown option '" + a + "'";
        }
    }
    if (out.headless && out.script.empty()) return "--headless needs --script FILE (or - for standard input)";
    return {};
}
