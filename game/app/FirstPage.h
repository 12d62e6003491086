// The title page: background, start button (to the roster page), exit button and the gear
// that opens the options over it. When the
// profile cannot be saved this run, a small line at the top left says so and why.
// By keyboard or controller the focus starts on the start button; Escape or B asks first
// with a small panel (QUIT ends the game as the exit button does, STAY closes the panel).
#pragma once

#include <memory>
#include <string>

#include <engine/geometry.h>
#include <engine/node.h>
#include <engine/touch.h>

extern eng::Size firstUiVisibleSize;
extern eng::Vec2 firstUiorigin;

class FirstPage : public eng::Layer {
public:
    static std::shared_ptr<eng::Scene> createFirstPageScene();
    bool init() override;
    void initFirstPage();

    void btnStartCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnExitCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    void btnOptionsCallback(eng::Node* sender, eng::TouchPhase touchPhase, eng::Node* button);
    // The quit question (Escape on the page); a second call while it shows does nothing.
    void askToQuit();

    // Left of the exit button, whose left edge is rightLimit; the buttons stay where they are.
    void addSaveNotice(const std::string& problem, float rightLimit);

    const char* typeName() const override { return "FirstPage"; }
};
