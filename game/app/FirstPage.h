// The title page: background, start button (to the roster page) and exit button.
#pragma once

#include <memory>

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

    const char* typeName() const override { return "FirstPage"; }
};
