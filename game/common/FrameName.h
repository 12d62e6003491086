// The game's frame-name rule for sheet animations: frame i of prefix P is P + "0" + i up
// to 9 and P + i from 10 on, then ".png". Header only: the asset generator names the frames
// of the sheets it writes by this same rule and links nothing else of the game.
#pragma once

#include <string>

inline std::string frameName(const std::string& prefix, int index) {
    return prefix + (index >= 0 && index <= 9 ? "0" : "") + std::to_string(index) + ".png";
}
