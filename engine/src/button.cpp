/*
 * Turns touches on an image with an optional title into phases for one handler. The listener made
 * in the constructor tracks a touch through m_pressed and m_inside, and fire passes each phase on.
 * The same two flags choose the tint in draw, while the texture's size sets both the touch area
 * and the centre of the title.
 */
#include "engine/button.h"

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/label.h"
#include "engine/renderer.h"

namespace eng {

Button::Button() {
    m_anchor = {0.5f, 0.5f};
    auto listener = std::make_shared<TouchListener>(TouchListener::Kind::OneByOne);
    listener->swallow = true;
    // The listener dies with the button, so capturing this is safe.
    listener->onBegan = [this](const Touch& t) {
        if (!m_enabled || !hitTest(t.location)) return false;
        m_pressed = true;
        m_inside = true;
        fire(TouchPhase::Began);
        return true;
    };
    listener->onMoved = [this](const Touch& t) {
        // setEnabled(false) clears m_pressed even in the middle of a touch, and the rest of that
        // touch then fires nothing.
        if (!m_pressed) return;
        m_inside = hitTest(t.location);
        fire(TouchPhase::Moved);
    };
    listener->onEnded = [this](const Touch& t) {
        if (!m_pressed) return;
        m_pressed = false;
        // The release point is tested afresh instead of trusting m_inside, which dates from the
        // last move. Lifting outside the button counts as Cancelled.
        fire(hitTest(t.location) ? TouchPhase::Ended : TouchPhase::Cancelled);
    };
    listener->onCancelled = [this](const Touch&) {
        if (!m_pressed) return;
        m_pressed = false;
        fire(TouchPhase::Cancelled);
    };
    addTouchListener(std::move(listener));
}

std::shared_ptr<Button> Button::create(const std::string& normalImage) {
    auto b = std::make_shared<Button>();
    b->loadTextureNormal(normalImage);
    return b;
}

void Button::loadTextureNormal(const std::string& image) {
    m_image = image;
    m_texture = Engine::current().textures().get(image);
    setContentSize(m_texture->size());
    layoutTitle();
}

void Button::setTitleText(const std::string& text) {
    m_title = text;
    // The label is made on first use from the stored font, size and colour, so those setters also
    // work before there is a title.
    if (!m_titleLabel) {
        m_titleLabel = Label::createWithTTF(text, m_titleFont, m_titleSize);
        m_titleLabel->setColor(m_titleColor);
        addChild(m_titleLabel, 1);
    } else {
        m_titleLabel->setString(text);
    }
    layoutTitle();
}

void Button::setTitleFontSize(float size) {
    m_titleSize = size;
    if (m_titleLabel) m_titleLabel->setFontSize(size);
    layoutTitle();
}

void Button::setTitleFontName(const std::string& fontFile) {
    m_titleFont = fontFile;
    if (m_titleLabel) {
        m_titleLabel->removeFromParent();
        m_titleLabel.reset();
        // With the label gone, setTitleText takes its creating branch and builds a new one in the
        // new font, keeping text, size and colour.
        setTitleText(m_title);
    }
}

void Button::setTitleColor(Color c) {
    m_titleColor = c;
    if (m_titleLabel) m_titleLabel->setColor(c);
}

void Button::layoutTitle() {
    if (m_titleLabel) m_titleLabel->setPosition(m_contentSize.width / 2, m_contentSize.height / 2);
}

void Button::setEnabled(bool enabled) {
    m_enabled = enabled;
    if (!enabled) m_pressed = false;
}

void Button::setTouchHandler(Handler handler, Node* bound) {
    m_handler = std::move(handler);
    m_bound.reset();
    // The node is held weakly, so binding does not keep it alive. It must already be owned by a
    // shared_ptr, or shared_from_this throws.
    if (bound) m_bound = bound->shared_from_this();
}

bool Button::hitTest(Vec2 world) const {
    // In node space the button is a plain rectangle from the origin, however the node is moved or
    // scaled.
    Vec2 local = convertToNodeSpace(world);
    return Rect{0, 0, m_contentSize.width, m_contentSize.height}.containsPoint(local);
}

void Button::fire(TouchPhase phase) {
    if (!m_handler) return;
    // The handler may replace itself or remove this button: keep both alive.
    std::shared_ptr<Node> keep = shared_from_this();
    Handler h = m_handler;
    // Locking holds the bound node for the length of the call; if it has already gone, the handler
    // gets null.
    std::shared_ptr<Node> bound = m_bound.lock();
    h(this, phase, bound.get());
}

void Button::draw(Renderer& renderer, const Affine& toWorld, float opacity) {
    if (!m_texture || m_texture->isPlaceholder()) return;
    QuadDraw q;
    q.texture = m_texture.get();
    Size s = m_texture->size();
    q.source = {0, 0, s.width, s.height};
    q.size = s;
    q.toWorld = toWorld;
    q.opacity = opacity;
    q.color = color();
    // Disabled wins over pressed, and either tint replaces the node's own colour. Dragging off the
    // button drops the pressed tint, since m_inside turns false.
    if (!m_enabled)
        q.color = {128, 128, 128};
    else if (m_pressed && m_inside)
        q.color = {200, 200, 200};
    renderer.drawQuad(q);
}

std::string Button::lookName() const {
    return m_image;
}

void Button::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["enabled"] = m_enabled;
    out["text"] = m_title;
    out["pressed"] = m_pressed;
}

} // namespace eng
