// A button made from one picture, with an optional title. It takes its own touches
// (a one-touch listener that swallows) and reports them to one replaceable handler:
// began (0) when a touch starts inside it; moved (1) while that touch moves; ended (2)
// when it is released inside; cancelled (3) when released outside or cancelled.
// A disabled button is drawn dimmed and takes no touches. The handler may remove the
// button or its whole page; the button stays alive until the frame ends.
// The title has no font of its own: name one (setTitleFontName), or the title is a label
// of a missing font, reported and measured approximately.
#pragma once

#include <functional>
#include <string>

#include "engine/node.h"
#include "engine/texture.h"
#include "engine/touch.h"

namespace eng {

class Label;
class Sprite;

class Button : public Node {
public:
    // sender, phase, the node bound when the handler was set (null if gone)
    using Handler = std::function<void(Node* sender, TouchPhase phase, Node* bound)>;

    Button();
    static std::shared_ptr<Button> create(const std::string& normalImage);

    // Replaces the picture; the button takes the new picture's size.
    void loadTextureNormal(const std::string& image);
    void setTitleText(const std::string& text);
    const std::string& titleText() const { return m_title; }
    void setTitleFontSize(float size);
    void setTitleFontName(const std::string& fontFile);
    void setTitleColor(Color c);
    Label* titleLabel() const { return m_titleLabel.get(); }

    void setEnabled(bool enabled);
    bool isEnabled() const { return m_enabled; }
    bool isPressed() const { return m_pressed; }
    void setTouchHandler(Handler handler, Node* bound = nullptr);

    // Point in world space inside the button's box.
    bool hitTest(Vec2 world) const;

    void draw(Renderer& renderer, const Affine& toWorld, float opacity) override;
    const char* typeName() const override { return "Button"; }
    std::string lookName() const override;
    void describe(nlohmann::json& out) const override;
    const std::string& imageName() const { return m_image; }

private:
    void fire(TouchPhase phase);
    void layoutTitle();

    TexturePtr m_texture;
    std::string m_image;
    std::string m_title;
    std::string m_titleFont;
    float m_titleSize = 14;
    Color m_titleColor;
    std::shared_ptr<Label> m_titleLabel;
    bool m_enabled = true;
    bool m_pressed = false;
    bool m_inside = false;
    Handler m_handler;
    std::weak_ptr<Node> m_bound;
};

} // namespace eng
