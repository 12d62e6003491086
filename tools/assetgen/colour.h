// Colour arithmetic the placeholder painters share. Rounded to nearest, so a painter's bytes
// do not depend on which file it lives in.
#pragma once

#include <algorithm>
#include <cstdint>

#include "canvas.h"

inline constexpr Rgba kWhite{255, 255, 255};
// The pack's outline and shadow colour: a near-black with a little violet.
inline constexpr Rgba kInk{20, 16, 28};

inline std::uint8_t clamp8(double v) {
    return static_cast<std::uint8_t>(std::clamp(v, 0.0, 255.0) + 0.5);
}

// Red, green and blue scaled by k; alpha kept.
inline Rgba shade(Rgba c, double k) {
    return {clamp8(c.r * k), clamp8(c.g * k), clamp8(c.b * k), c.a};
}

// All four channels from a (t = 0) to b (t = 1).
inline Rgba mix(Rgba a, Rgba b, double t) {
    t = std::clamp(t, 0.0, 1.0);
    return {clamp8(a.r + (b.r - a.r) * t), clamp8(a.g + (b.g - a.g) * t), clamp8(a.b + (b.b - a.b) * t),
            clamp8(a.a + (b.a - a.a) * t)};
}

inline Rgba withAlpha(Rgba c, double a) {
    return {c.r, c.g, c.b, clamp8(a)};
}
