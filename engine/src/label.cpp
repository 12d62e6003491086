/*
 * A text node that sizes itself from its font and hands its drawing to the renderer. The font name
 * is resolved to a path once, at creation; after that, each change that affects the size calls
 * measure, which updates the content size. When the font is missing or unreadable the label still
 * gets an estimated size, so layout goes on.
 */
#include "engine/label.h"

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/font.h"
#include "engine/log.h"
#include "engine/renderer.h"

namespace eng {

Label::Label() {
    m_anchor = {0.5f, 0.5f};
}

std::shared_ptr<Label> Label::createWithTTF(const std::string& text, const std::string& fontFile,
                                            float fontSize) {
    auto l = std::make_shared<Label>();
    l->m_fontFile = fontFile;
    l->m_fontPath = Engine::current().files().fullPath(fontFile);
    // The path stays empty from here on, so measure goes straight to the estimate.
    if (l->m_fontPath.empty()) Engine::current().files().reportMissing("font", fontFile);
    l->m_fontSize = fontSize;
    l->m_text = text;
    // Comes last because measure reads the path, size and text set above.
    l->measure();
    return l;
}

void Label::setString(const std::string& text) {
    if (text == m_text) return;
    m_text = text;
    measure();
}

void Label::setFontSize(float size) {
    m_fontSize = size;
    measure();
}

void Label::enableOutline(Color c, float width) {
    m_outline = true;
    m_outlineColor = c;
    m_outlineWidth = width;
    measure();
}

void Label::disableOutline() {
    m_outline = false;
    measure();
}

void Label::enableShadow(Color c, Vec2 offset) {
    m_shadow = true;
    m_shadowColor = c;
    // The shadow does not count towards the content size, so nothing is measured again.
    m_shadowOffset = offset;
}

void Label::measure() {
    TextMetrics m;
    bool ok = false;
    if (!m_fontPath.empty() && Engine::exists()) {
        ok = Engine::current().fonts().measure(m_fontPath, m_fontSize, m_text, m);
        // A file that is there but no font counts as missing, like an unreadable picture.
        if (!ok && Engine::current().files().reportMissing("font", m_fontFile))
            logLine("resources", "unreadable font \"%s\"", m_fontPath.c_str());
    }
    if (!ok) m = FontLibrary::approximate(m_fontSize, m_text);
    // The outline adds its width on both sides: 3 makes an 80 by 24 text 86 by 30.
    float pad = m_outline ? 2 * m_outlineWidth : 0;
    setContentSize({m.width + pad, m.height + pad});
}

void Label::draw(Renderer& renderer, const Affine& toWorld, float opacity) {
    if (m_text.empty()) return;
    TextDraw t;
    t.font = m_fontPath;
    t.fontSize = m_fontSize;
    t.text = m_text;
    t.toWorld = toWorld;
    // This size includes the outline padding, so it is larger than the bare text when an outline
    // is on.
    t.size = m_contentSize;
    t.align = static_cast<int>(m_align);
    t.opacity = opacity;
    t.color = color();
    t.outline = m_outline;
    t.outlineColor = m_outlineColor;
    t.outlineWidth = m_outlineWidth;
    t.shadow = m_shadow;
    t.shadowColor = m_shadowColor;
    t.shadowOffset = m_shadowOffset;
    renderer.drawText(t);
}

void Label::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["text"] = m_text;
    // The name as requested, not the resolved path, so the output does not depend on where the
    // resources lie.
    out["font"] = m_fontFile;
    out["fontSize"] = m_fontSize;
    Color c = color();
    out["color"] = {c.r, c.g, c.b};
}

} // namespace eng
