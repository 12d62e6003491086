// Command-line flags of the brawler executable.
#pragma once

#include <optional>
#include <string>

struct Options {
    bool headless = false;
    std::string script;          // headless: script file, "-" for standard input
    int width = 960;
    int height = 640;
    unsigned long long seed = 1;
    std::optional<std::string> profile; // store file; headless default is memory
    std::string resourceRoot;    // folder holding "res"; default: beside the executable
    bool verbose = false;
    bool help = false;
};

// Returns an error text, or empty on success.
std::string parseOptions(int argc, char** argv, Options& out);
const char* usageText();
