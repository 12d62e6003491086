// Splitting a line of the engine's own text formats (driver scripts, replays) into words.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace eng {

inline std::vector<std::string> splitWords(const std::string& line) {
    std::vector<std::string> words;
    std::istringstream in(line);
    std::string w;
    while (in >> w)
        words.push_back(w);
    return words;
}

} // namespace eng
