// The director: the running scene, scene replacement under transitions, the visible
// area and the frame clock.
//
// Visible area: fixed-height policy. The design height always fills the frame; the
// visible width follows the frame's aspect ratio, never below the minimum visible width
// (a narrower frame shows the page with bars above and below); the visible origin is (0, 0).
// A page is laid out once, for the visible size when its Scene is made: a later frame size
// (a resized window) leaves the running page as laid out, scaled to fit the frame and
// centred (pageViewport), and the next Scene made takes the visible size of the new frame.
// replaceScene: the new scene is built by the caller before the call; it enters at
// once and runs (actions, updates) during the transition, while the outgoing scene is
// frozen and only drawn. When the transition ends the old scene is removed and
// released. A replace during a running transition first finishes that one.
// No touch is delivered while a transition runs.
#pragma once

#include <functional>
#include <memory>

#include "engine/geometry.h"
#include "engine/node.h"

namespace eng {

class Renderer;

// Where a page of `page` points sits in a frame of `frame` pixels: scaled to fit whole and
// centred. The offset is in whole pixels from the frame's left and bottom edges.
struct Viewport {
    float scale = 1;
    Vec2 offset;
};
Viewport fitPage(Size page, Size frame);

enum class TransitionKind {
    None,
    RadialClockwise, // the new scene is uncovered by a clockwise sweep
    CrossFade,       // the old fades out over the new
    MoveInLeft,      // the new slides in from the left over the old
    ShrinkOutIn,     // the old shrinks as a rectangle towards the centre
};

struct Transition {
    TransitionKind kind = TransitionKind::None;
    double duration = 0;
};

class Director {
public:
    explicit Director(Size frameSize, Size designSize);

    void setFrameSize(Size frame);
    void setDesignResolution(Size design);
    // The narrowest visible width a page is laid out for, in design points (0: none).
    void setMinimumVisibleWidth(float width);
    float minimumVisibleWidth() const { return m_minimumWidth; }
    Size frameSize() const { return m_frameSize; }
    Size designSize() const { return m_designSize; }
    // The size the running page was laid out for, or the one being laid out now.
    Size visibleSize() const { return m_visibleSize; }
    Vec2 visibleOrigin() const { return {0, 0}; }
    // Scene side: a page is being laid out; it takes the visible size of the current frame.
    void layOutForFrame();
    // Where the running page is drawn in the frame; the touches map through the same.
    Viewport pageViewport() const;
    // Frame pixels per design point, for the running page.
    float contentScale() const { return pageViewport().scale; }
    // A point of the frame (pixels, y down, as windows report them) in design points.
    Vec2 frameToDesign(Vec2 pixel) const;
    // The way back: a design point as a frame pixel (y down).
    Vec2 designToFrame(Vec2 point) const;

    void runWithScene(std::shared_ptr<Scene> scene);
    void replaceScene(std::shared_ptr<Scene> scene, Transition transition = {});
    Scene* runningScene() const { return m_running.get(); }
    // The scene a running transition is leaving, or null.
    Scene* outgoingScene() const { return m_outgoing.get(); }
    bool isInTransition() const { return m_outgoing != nullptr; }
    const Transition& transition() const { return m_transition; }
    // 0..1 through the running transition.
    float transitionProgress() const;

    // The frame clock: stopped in the background; ended when the game asks to quit.
    void stopAnimation() { m_clockRunning = false; }
    void startAnimation() { m_clockRunning = true; }
    bool isAnimating() const { return m_clockRunning; }
    void end() { m_ended = true; }
    bool hasEnded() const { return m_ended; }
    void setDisplayStats(bool on) { m_displayStats = on; }
    bool displayStats() const { return m_displayStats; }

    // Engine side: advance a running transition by one frame.
    void stepTransition(double dt);
    void draw(Renderer& renderer);
    // Drawn over the scene at the end of every draw, outside any transition's effect (the
    // engine's menu focus highlight).
    void setOverlay(std::function<void(Renderer&)> overlay) { m_overlay = std::move(overlay); }
    // Removes the scenes (engine shutdown).
    void shutdown();

private:
    void finishTransition();
    void recomputeVisible();
    Size pageSize() const;

    Size m_frameSize;
    Size m_designSize;
    Size m_visibleSize;
    float m_minimumWidth = 0;
    std::shared_ptr<Scene> m_running;
    std::function<void(Renderer&)> m_overlay;
    std::shared_ptr<Scene> m_outgoing;
    Transition m_transition;
    double m_transitionElapsed = 0;
    bool m_clockRunning = true;
    bool m_ended = false;
    bool m_displayStats = false;
};

} // namespace eng
