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
//   Control      a battle control: a mostly clear disc whose opacity is the colour's alpha, a
//                bright rim and its caption (or symbol, or "<>" for the joystick's four ways),
//                so the fight shows through it
//   Shadow       a soft oval of the colour fading out from its alpha at the centre
// A Panel row may say where the page lays things on it (PanelShape).
// The sounds have tables of their own: effects.cpp, and the music in sounds.cpp.
// Sheets of frames come from generators (generators.h) that call writeSheet (canvas.h).
#pragma once

#include <string>
#include <vector>

#include "canvas.h"

enum class Look { Plain, Panel, Button, RoundButton, Background, Icon, Digits, Control, Shadow };

// Where a panel's board lies in its picture, for what the page lays on or beside it.
struct PanelShape {
    // A dark translucent border this wide around the board: a pop-up stands apart from the
    // page behind it.
    int backing = 0;
    // Columns left empty at each side, where the layout hangs the picture off the screen.
    int openLeft = 0, openRight = 0;
    // The close button the page lays on the panel: its centre (pixels from the top left) and
    // radius. The board has a recess there, clear of the title.
    int closeX = 0, closeY = 0, closeR = 0;
    // The lower right corner left open for a button the page keeps beside the panel.
    int notchW = 0, notchH = 0;
};

struct PictureSpec {
    const char* name;
    int width;
    int height;
    Rgba colour;
    Look look = Look::Plain;
    const char* caption = "";
    PanelShape panel = {};
};

// A file taken as it is from the system, to a path under the pack; the Debian package that
// installs it is named when it is missing.
struct CopiedFile {
    const char* from;
    const char* to;
    const char* package;
};

const std::vector<PictureSpec>& pictures();
// The Panel look, for generators whose panels carry more than a title.
void paintPanel(Canvas& c, const PictureSpec& p, const std::string& caption);
const std::vector<CopiedFile>& copies();
