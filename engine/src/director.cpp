#include "engine/director.h"

#include <algorithm>

#include "engine/check.h"
#include "engine/engine.h"
#include "engine/renderer.h"
#include "engine/touch.h"

namespace eng {

Director::Director(Size frameSize, Size designSize) : m_frameSize(frameSize), m_designSize(designSize) {
    recomputeVisible();
}

void Director::setFrameSize(Size frame) {
    m_frameSize = frame;
    recomputeVisible();
}

void Director::setDesignResolution(Size design) {
    m_designSize = design;
    recomputeVisible();
}

void Director::recomputeVisible() {
    if (m_frameSize.height <= 0 || m_designSize.height <= 0) {
        m_scale = 1;
        m_visibleSize = m_designSize;
        return;
    }
    m_scale = m_frameSize.height / m_designSize.height;
    m_visibleSize = {m_frameSize.width / m_scale, m_designSize.height};
}

Vec2 Director::frameToDesign(Vec2 pixel) const {
    return {pixel.x / m_scale, (m_frameSize.height - pixel.y) / m_scale};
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
    if (m_outgoing) finishTransition();
    Engine::current().events().reset();
    std::shared_ptr<Scene> old = std::move(m_running);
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
    if (m_transitionElapsed + 1e-7 >= m_transition.duration) finishTransition();
}

void Director::finishTransition() {
    std::shared_ptr<Scene> old = std::move(m_outgoing);
    m_outgoing.reset();
    m_transition = {};
    m_transitionElapsed = 0;
    if (!old) return;
    old->cleanup();
    old->removeAllChildren();
    if (Engine::exists()) Engine::current().deferRelease(std::move(old));
}

void Director::draw(Renderer& renderer) {
    renderer.beginFrame(m_visibleSize);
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
            renderer.beginLayer(LayerEffect::OffsetX, -m_visibleSize.width * (1 - p));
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
