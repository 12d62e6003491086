// The game's frame-name rule for sheet animations: frame i of prefix P is P + "0" + i up
// to 9 and P + i from 10 on, then ".png".
#pragma once

#include <string>

std::string frameName(const std::string& prefix, int index);
