// The controls both viewers share: a row of titled buttons along the bottom of the page, and
// the keyboard. Handlers run on the game thread while the page is in a scene.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <engine/node.h>

struct ViewerButton {
    const char* title = "";
    float x = 0; // share of the visible width
    std::function<void()> act;
};

// Buttons of the viewer's picture and font, acting when a touch ends on them.
void addViewerButtons(eng::Node& page, const std::vector<ViewerButton>& buttons, float fontSize);
// onKey gets the name of every key pressed (not released).
void addViewerKeys(eng::Node& page, std::function<void(const std::string&)> onKey);
