/*
 * Holds the running scene, and the outgoing one while a transition lasts, and maps between frame
 * pixels and design points. replaceScene swaps the scenes and starts the clock, stepTransition
 * advances it, and draw blends the two by the progress made. finishTransition then cleans up the
 * old scene. Drawing size and both point conversions rest on pageSize, so touches and picture
 * agree.
 */
#include "engine/director.h"

#include <algorithm>
#include <cmath>

#include "engine/check.h"
#include "engine/engine.h"
#include "engine/renderer.h"
#include "engine/touch.h"

namespace eng {

Director::Director(Size frameSize, Size designSize) : m_frameSize(frameSize), m_designSize(designSize) {
    recomputeVisible();
}

// Fits the height first and falls back to the width if the page would be too wide, then centres
// it. A 1000x500 page in an 800x600 frame would need 1200 pixels at scale 1.2, so the scale
// becomes 0.8 and the offset (0, 100). An empty page or frame gives the default viewport.
Viewport fitPage(Size page, Size frame) {
    Viewport v;
    if (page.width <= 0 || page.height <= 0 || frame.width <= 0 || frame.height <= 0) return v;
    v.scale = frame.height / page.height;
    // Under half a pixel of spare width is rounding of a page laid out for this very frame.
    if (page.width * v.scale > frame.width + 0.5f) v.scale = frame.width / page.width;
    const float spareX = frame.width - page.width * v.scale;
    const float spareY = frame.height - page.height * v.scale;
    // Offsets are whole pixels, and less than one spare pixel counts as none.
    v.offset = {spareX >= 1 ? std::floor(spareX / 2) : 0, spareY >= 1 ? std::floor(spareY / 2) : 0};
    return v;
}

void Director::setFrameSize(Size frame) {
    m_frameSize = frame;
    // Before the first page anything goes; after it, only the next page is laid out anew.
    if (!m_running) recomputeVisible();
}

void Director::setDesignResolution(Size design) {
    m_designSize = design;
    recomputeVisible();
}

void Director::setMinimumVisibleWidth(float width) {
    m_minimumWidth = std::max(0.0f, width);
    recomputeVisible();
}

void Director::layOutForFrame() {
    recomputeVisible();
}

void Director::recomputeVisible() {
    if (m_frameSize.height <= 0 || m_designSize.height <= 0) {
        m_visibleSize = m_designSize;
        return;
    }
    const float scale = m_frameSize.height / m_designSize.height;
    // The design height is fixed and the width follows the frame, but not below the minimum. A
    // 1600x900 frame with design height 600 gives about 1067; a minimum of 1200 makes the page
    // 1200x600, which fitPage then shows with 50-pixel bars above and below.
    m_visibleSize = {std::max(m_frameSize.width / scale, m_minimumWidth), m_designSize.height};
}

Size Director::pageSize() const {
    if (m_running && m_running->pageSize().height > 0) return m_running->pageSize();
    return m_visibleSize;
}

Viewport Director::pageViewport() const {
    return fitPage(pageSize(), m_frameSize);
}

Vec2 Director::frameToDesign(Vec2 pixel) const {
    const Viewport v = pageViewport();
    // Pixel y is counted from the top and design y from the bottom, hence the flip. designToFrame
    // is the exact inverse, so change both together.
    return {(pixel.x - v.offset.x) / v.scale, (m_frameSize.height - v.offset.y - pixel.y) / v.scale};
}

Vec2 Director::designToFrame(Vec2 point) const {
    const Viewport v = pageViewport();
    return {point.x * v.scale + v.offset.x, m_frameSize.height - v.offset.y - point.y * v.scale};
}

void Director::runWithScene(std::shared_ptr<Scene> scene) {
    ENG_CHECK(scene, "runWithScene with no scene");
    ENG_CHECK(!m_running, "runWithScene: a scene is already running; use replaceScene");
    m_running = std::move(scene);
    m_running->onEnter();
}

void Director::replaceScene(std::shared_ptr<Scene> scene, Transition transition) {
    ENG_CHECK(scene, "replaceScene with no scene");
    if (!m_running) {
        runWithScene(std::move(scene));
        return;
    }
    // Only one outgoing scene can be held, so a transition still under way is finished before the
    // next begins.
    if (m_outgoing) finishTransition();
    Engine::current().events().reset();
    std::shared_ptr<Scene> old = std::move(m_running);
    // The new scene is in place before the old one's onExit runs, so code called from there
    // already sees it as running.
    m_running = std::move(scene);
    m_transition = transition;
    m_transitionElapsed = 0;
    // The leaving scene stops reacting at once: it is only a picture from here on.
    if (old->isRunning()) old->onExit();
    m_outgoing = std::move(old);
    m_running->onEnter();
    if (transition.kind == TransitionKind::None || transition.duration <= 0) finishTransition();
}

float Director::transitionProgress() const {
    if (!m_outgoing || m_transition.duration <= 0) return 1;
    return static_cast<float>(std::min(1.0, m_transitionElapsed / m_transition.duration));
}

void Director::stepTransition(double dt) {
    if (!m_outgoing) return;
    m_transitionElapsed += dt;
    // The small margin absorbs rounding in the summed steps, which could otherwise cost one extra
    // frame.
    if (m_transitionElapsed + 1e-7 >= m_transition.duration) finishTransition();
}

void Director::finishTransition() {
    // Taking the scene out of m_outgoing first means that calls made back into the director during
    // cleanup find no transition.
    std::shared_ptr<Scene> old = std::move(m_outgoing);
    m_outgoing.reset();
    m_transition = {};
    m_transitionElapsed = 0;
    if (!old) return;
    old->cleanup();
    old->removeAllChildren();
    // The engine drops deferred nodes late in its frame step, so a scene replaced from its own
    // callback is not destroyed under it. With no engine, it is released on return.
    if (Engine::exists()) Engine::current().deferRelease(std::move(old));
}

void Director::draw(Renderer& renderer) {
    const Size page = pageSize();
    renderer.beginFrame(page);
    Affine root;
    if (m_outgoing) {
        float p = transitionProgress();
        switch (m_transition.kind) {
        case TransitionKind::RadialClockwise:
            m_running->visit(renderer, root, 1);
            renderer.beginLayer(LayerEffect::RadialClockwise, p); // the old scene with a growing gap
            m_outgoing->visit(renderer, root, 1);
            renderer.endLayer();
            break;
        case TransitionKind::CrossFade:
            m_running->visit(renderer, root, 1);
            renderer.beginLayer(LayerEffect::Alpha, 1 - p);
            m_outgoing->visit(renderer, root, 1);
            renderer.endLayer();
            break;
        case TransitionKind::MoveInLeft:
            m_outgoing->visit(renderer, root, 1);
            // Here the new scene is the layer on top, sliding from one page width left to zero: on
            // an 800-wide page at p = 0.25 it sits at -600.
            renderer.beginLayer(LayerEffect::OffsetX, -page.width * (1 - p));
            m_running->visit(renderer, root, 1);
            renderer.endLayer();
            break;
        case TransitionKind::ShrinkOutIn:
            m_running->visit(renderer, root, 1);
            renderer.beginLayer(LayerEffect::ShrinkRect, p);
            m_outgoing->visit(renderer, root, 1);
            renderer.endLayer();
            break;
        case TransitionKind::None:
            m_running->visit(renderer, root, 1);
            break;
        }
    } else if (m_running) {
        m_running->visit(renderer, root, 1);
    }
    // Drawn after the scenes and outside their layers, so no transition effect touches the
    // overlay.
    if (m_overlay) m_overlay(renderer);
    renderer.endFrame();
}

void Director::shutdown() {
    if (m_outgoing) finishTransition();
    if (m_running) {
        if (m_running->isRunning()) m_running->onExit();
        m_running->cleanup();
        m_running->removeAllChildren();
        m_running.reset();
    }
}

} // namespace eng
