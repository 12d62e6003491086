/*
 * Builds a sheet frame's picture name, padding single digits with zero.
 */
#include "common/FrameName.h"

std::string frameName(const std::string& prefix, int index) {
    return prefix + (index >= 0 && index <= 9 ? "0" : "") + std::to_string(index) + ".png";
}
