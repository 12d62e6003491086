#include "engine/sprite.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "engine/engine.h"
#include "engine/renderer.h"

namespace eng {

Sprite::Sprite() {
    m_anchor = {0.5f, 0.5f};
}

std::shared_ptr<Sprite> Sprite::create() {
    return std::make_shared<Sprite>();
}

std::shared_ptr<Sprite> Sprite::create(const std::string& file) {
    auto s = std::make_shared<Sprite>();
    s->setTexture(file);
    return s;
}

std::shared_ptr<Sprite> Sprite::createWithSpriteFrameName(const std::string& frameName) {
    auto s = std::make_shared<Sprite>();
    s->setSpriteFrame(frameName);
    return s;
}

std::shared_ptr<Sprite> Sprite::createWithSpriteFrame(SpriteFramePtr frame) {
    auto s = std::make_shared<Sprite>();
    s->setSpriteFrame(std::move(frame));
    return s;
}

void Sprite::setTexture(const std::string& file) {
    setTexture(Engine::current().textures().get(file));
    m_shownName = file;
}

void Sprite::setTexture(TexturePtr texture) {
    m_texture = std::move(texture);
    m_frame.reset();
    m_nameFromFrame = false;
    Size s = m_texture ? m_texture->size() : Size{};
    m_rect = {0, 0, s.width, s.height};
    m_shownName = m_texture ? m_texture->name() : std::string();
    setContentSize(s);
}

void Sprite::setTextureRect(Rect rect) {
    m_rect = rect;
    // A crop of a sheet frame is no longer the frame's trimmed picture.
    if (m_frame) {
        auto copy = std::make_shared<SpriteFrame>(*m_frame);
        copy->rect = rect;
        copy->offset = {};
        copy->originalSize = rect.size;
        m_frame = std::move(copy);
    }
    setContentSize(rect.size);
}

void Sprite::setSpriteFrame(const SpriteFramePtr& frame) {
    if (!frame) {
        // No frame keeps the name last shown.
        if (m_nameFromFrame) m_shownName = m_frame->name;
        m_nameFromFrame = false;
        m_frame.reset();
        m_texture.reset();
        m_rect = {};
        setContentSize({});
        return;
    }
    m_frame = frame;
    // Frames of one animation share their sheet: the count of a shared picture is not touched.
    if (m_texture != m_frame->texture) m_texture = m_frame->texture;
    m_rect = m_frame->rect;
    m_nameFromFrame = true;
    setContentSize(m_frame->originalSize);
}

void Sprite::setSpriteFrame(const std::string& frameName) {
    SpriteFramePtr f = Engine::current().frames().frameByName(frameName);
    setSpriteFrame(f);
    m_shownName = frameName;
    m_nameFromFrame = false;
}

void Sprite::draw(Renderer& renderer, const Affine& toWorld, float opacity) {
    if (!m_texture || m_texture->isPlaceholder() || m_rect.size.width <= 0 || m_rect.size.height <= 0) return;
    QuadDraw q;
    q.texture = m_texture.get();
    q.source = m_rect;
    q.size = m_rect.size;
    q.opacity = opacity;
    q.color = color();
    // Trimmed frames sit inside the untrimmed box, shifted by the packer's offset.
    Vec2 at{0, 0};
    if (m_frame) {
        q.sourceRotated = m_frame->rotated;
        at = {(m_contentSize.width - m_rect.size.width) / 2 + m_frame->offset.x,
              (m_contentSize.height - m_rect.size.height) / 2 + m_frame->offset.y};
    }
    Affine local;
    if (flipX()) {
        local.a = -1;
        local.tx = m_contentSize.width - at.x;
    } else {
        local.tx = at.x;
    }
    local.ty = at.y;
    q.toWorld = toWorld * local;
    renderer.drawQuad(q);
}

void Sprite::describe(nlohmann::json& out) const {
    Node::describe(out);
    if (m_texture && !m_frame)
        out["rect"] = {m_rect.origin.x, m_rect.origin.y, m_rect.size.width, m_rect.size.height};
}

// --- Animation

std::shared_ptr<Animation> Animation::create(std::vector<SpriteFramePtr> frames, double delay, int loops) {
    auto a = std::make_shared<Animation>();
    a->frames = std::move(frames);
    a->delay = delay;
    a->loops = loops;
    return a;
}

Animate::Animate(std::shared_ptr<Animation> animation)
    : IntervalAction(0), m_animation(std::move(animation)) {
    if (m_animation) {
        m_frameCount = static_cast<int>(m_animation->frames.size());
        m_delay = m_animation->delay;
        m_loops = m_animation->loops;
    }
    double loops = m_loops > 0 ? m_loops : 1;
    initWithDuration(static_cast<double>(m_frameCount) * m_delay * loops);
}

double Animate::duration() const {
    return m_loops < 0 ? -1 : m_duration;
}

bool Animate::isDone() const {
    return m_loops < 0 ? false : m_done;
}

void Animate::startWithTarget(Node* target) {
    IntervalAction::startWithTarget(target);
    m_shown = -1;
    // Looked up once: every frame change would otherwise cast again.
    m_sprite = dynamic_cast<Sprite*>(target);
    m_original = m_sprite ? m_sprite->spriteFrame() : nullptr;
    show(0);
}

double Animate::advance(double dt) {
    if (m_frameCount == 0 || m_loops >= 0) {
        // The interval's own step, less its t: the frame follows the elapsed time alone.
        if (m_done) return dt;
        double leftover = 0;
        addTime(dt, leftover);
        Animate::update(0);
        return leftover;
    }
    // For ever: elapsed keeps growing; the frame follows it modulo one loop.
    m_elapsed += dt;
    double loop = static_cast<double>(m_frameCount) * m_delay;
    double inLoop = loop > 0 ? std::fmod(m_elapsed + kTimeEpsilon, loop) : 0;
    show(static_cast<int>(inLoop / m_delay));
    return 0;
}

void Animate::update(float) {
    if (m_frameCount == 0 || m_delay <= 0) return;
    const int n = m_frameCount;
    // From the elapsed frame time (not t), so the frame boundaries are exact multiples.
    auto index = static_cast<long>((m_elapsed + kTimeEpsilon) / m_delay);
    int loops = m_loops > 0 ? m_loops : 1;
    if (index >= static_cast<long>(n) * loops) index = static_cast<long>(n) * loops - 1;
    // Most animations play once: no division for them.
    show(static_cast<int>(index < n ? index : index % n));
}

void Animate::show(int index) {
    // The frame shown is checked first: most steps keep it, and need not read the animation.
    if (index == m_shown || index < 0 || index >= m_frameCount ||
        index >= static_cast<int>(m_animation->frames.size()))
        return;
    m_shown = index;
    if (m_sprite) {
        const SpriteFramePtr& f = m_animation->frames[static_cast<std::size_t>(index)];
        if (f) m_sprite->setSpriteFrame(f);
    }
}

void Animate::stop() {
    if (m_animation && m_animation->restoreOriginalFrame && m_original && m_sprite)
        m_sprite->setSpriteFrame(m_original);
    m_sprite = nullptr;
    IntervalAction::stop();
}

} // namespace eng
