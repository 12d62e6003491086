// A text node drawn with a TrueType font. The content size is the measured text
// (real font metrics); the anchor defaults to the centre. A missing font, or a file that is
// no font, is reported once and measured approximately, so layouts still work.
#pragma once

#include <string>

#include "engine/node.h"

namespace eng {

enum class TextAlign { Left = 0, Center = 1, Right = 2 };

class Label : public Node {
public:
    Label();
    static std::shared_ptr<Label> createWithTTF(const std::string& text, const std::string& fontFile,
                                                float fontSize);

    void setString(const std::string& text);
    const std::string& string() const { return m_text; }
    void setFontSize(float size);
    float fontSize() const { return m_fontSize; }
    const std::string& fontFile() const { return m_fontFile; }
    void setTextColor(Color c) { setColor(c); }
    void enableOutline(Color c, float width);
    void disableOutline();
    void enableShadow(Color c, Vec2 offset);
    // Where the shadow is drawn beside the text, in the label's points; zero without one. The
    // content size leaves it out, so what a label covers is its box and this copy of it.
    Vec2 shadowOffset() const { return m_shadow ? m_shadowOffset : Vec2{}; }
    void setAlignment(TextAlign a) { m_align = a; }
    TextAlign alignment() const { return m_align; }

    void draw(Renderer& renderer, const Affine& toWorld, float opacity) override;
    const char* typeName() const override { return "Label"; }
    std::string lookName() const override { return m_text; }
    void describe(nlohmann::json& out) const override;

private:
    void measure();
    std::string m_text;
    std::string m_fontFile;
    std::string m_fontPath; // resolved; empty when missing
    float m_fontSize = 12;
    TextAlign m_align = TextAlign::Center;
    bool m_outline = false;
    Color m_outlineColor;
    float m_outlineWidth = 0;
    bool m_shadow = false;
    Color m_shadowColor;
    Vec2 m_shadowOffset;
};

} // namespace eng
