// What the placeholder pack holds. Names are exactly those the game asks for.
//
// A picture row is {name, width, height, colour, look, caption}; the look decides what the
// colour and caption mean:
//   Plain        the colour flat, with a border and a faint hatch; caption optional
//   Panel        a rounded board in the colour; caption is the title in its header band
//   Button       a glossy rounded button; caption names its role ("START", "BACK")
//   RoundButton  a round button; caption is a symbol drawn as shapes (X > < || + -) or short text
//   Background   sky from the colour (dark colours give night: stars, moon, lit windows),
//                horizon, a skyline and the street; caption is a title in large letters.
//                Scrolling stage backgrounds are over two screens wide, e.g. 2400 x 640
//   Icon         a rounded tile with an emblem and the caption under it
//   Digits       the caption's characters ("0123456789" when empty) in equal cells across the
//                width, transparent between: width = characters x cell width
// The sounds have tables of their own: effects.cpp, and the music in sounds.cpp.
// Sheets of frames come from generators (generators.h) that call writeSheet (canvas.h).
#pragma once

#include <vector>

#include "canvas.h"

enum class Look { Plain, Panel, Button, RoundButton, Background, Icon, Digits };

struct PictureSpec {
    const char* name;
    int width;
    int height;
    Rgba colour;
    Look look = Look::Plain;
    const char* caption = "";
};

// A file taken as it is from the system, to a path under the pack; the Debian package that
// installs it is named when it is missing.
struct CopiedFile {
    const char* from;
    const char* to;
    const char* package;
};

const std::vector<PictureSpec>& pictures();
const std::vector<CopiedFile>& copies();
