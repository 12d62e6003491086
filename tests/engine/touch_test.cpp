/*
 * Tests how queued touches and keys reach listeners attached to scene nodes, through the public
 * engine interface. Each dispatch test starts a scene, attaches listeners that append text entries
 * to a shared list, queues input and then steps a frame. Nothing is expected in the list until
 * that step, so the list's order is the delivery order being checked. The coordinate test needs no
 * frame and compares converted numbers directly.
 */
#include <gtest/gtest.h>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/touch.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Collects what listeners hear, in call order. The listeners it makes hold a pointer to this
// object, so it must stay at the same address and outlive the last frame that can call them.
struct Recorder {
    std::vector<std::string> events;
    std::shared_ptr<eng::TouchListener> allAtOnce(const std::string& name) {
        auto l = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
        // Builds one handler per phase. The handler outlives this call, so it copies the name; the
        // phase is kept as a bare pointer, which is fine only because string literals are passed.
        auto rec = [this, name](const char* phase) {
            return [this, name, phase](const std::vector<eng::Touch>& ts) {
                // Adds one entry per touch in the batch, so touch 7 beginning on "front" gives
                // "front:began:7".
                for (const auto& t : ts)
                    events.push_back(name + ":" + phase + ":" + std::to_string(t.id));
            };
        };
        l->onTouchesBegan = rec("began");
        l->onTouchesMoved = rec("moved");
        l->onTouchesEnded = rec("ended");
        l->onTouchesCancelled = rec("cancelled");
        return l;
    }
};

TEST(TouchDispatch, AllTouchListenersFrontMostFirst) {
    eng::Engine engine;
    auto scene = std::make_shared<eng::Scene>();
    engine.director().runWithScene(scene);
    auto back = std::make_shared<eng::Node>();
    auto front = std::make_shared<eng::Node>();
    auto middle = std::make_shared<eng::Node>();
    // The children are added in the order 0, 10, 5, which matches neither the expected order nor
    // its reverse, so dispatch by insertion order would fail the test.
    scene->addChild(back, 0);
    scene->addChild(front, 10);
    scene->addChild(middle, 5);
    Recorder r;
    back->addTouchListener(r.allAtOnce("back"));
    front->addTouchListener(r.allAtOnce("front"));
    middle->addTouchListener(r.allAtOnce("middle"));

    // All three changes wait for a single frame. The expected list shows each phase reaching every
    // listener before the next phase starts, rather than one listener getting all its phases
    // first.
    engine.events().queueTouch(eng::TouchPhase::Began, 7, {1, 1});
    engine.events().queueTouch(eng::TouchPhase::Moved, 7, {2, 2});
    engine.events().queueTouch(eng::TouchPhase::Ended, 7, {2, 2});
    engine.stepFrame();
    EXPECT_EQ(r.events, (std::vector<std::string>{"front:began:7", "middle:began:7", "back:began:7",
                                                  "front:moved:7", "middle:moved:7", "back:moved:7",
                                                  "front:ended:7", "middle:ended:7", "back:ended:7"}));
}

// A one-touch listener that claims on began and records its later phases.
std::shared_ptr<eng::TouchListener> claimer(Recorder& r, const std::string& name, bool swallow) {
    auto l = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::OneByOne);
    l->swallow = swallow;
    // Returning true is what claims the touch and lets the later phases come here. The recorder is
    // held by reference, so it must outlive the listener's use.
    l->onBegan = [&r, name](const eng::Touch& t) {
        r.events.push_back(name + ":began:" + std::to_string(t.id));
        return true;
    };
    l->onMoved = [&r, name](const eng::Touch& t) {
        r.events.push_back(name + ":moved:" + std::to_string(t.id));
    };
    l->onEnded = [&r, name](const eng::Touch& t) {
        r.events.push_back(name + ":ended:" + std::to_string(t.id));
    };
    return l;
}

TEST(TouchDispatch, AClaimerThatSwallowsKeepsEveryPhaseFromTheOthers) {
    struct Case {
        bool swallow;
        std::vector<std::string> expected;
    };
    // The two rows differ only in the swallow flag. With it set, the all-at-once listener behind
    // gets nothing; without it, that listener hears each phase just after the button.
    const Case cases[] = {
        {true, {"button:began:4", "button:moved:4", "button:ended:4"}},
        {false,
         {"button:began:4", "all:began:4", "button:moved:4", "all:moved:4", "button:ended:4", "all:ended:4"}},
    };
    // Engine, scene and recorder are rebuilt for each case, so no claim or entry carries over from
    // the previous one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.swallow ? "swallows" : "lets through");
        eng::Engine engine;
        auto scene = std::make_shared<eng::Scene>();
        engine.director().runWithScene(scene);
        auto button = std::make_shared<eng::Node>();
        auto back = std::make_shared<eng::Node>();
        scene->addChild(button, 2);
        scene->addChild(back, 1);
        Recorder r;
        button->addTouchListener(claimer(r, "button", c.swallow));
        back->addTouchListener(r.allAtOnce("all"));
        engine.events().queueTouch(eng::TouchPhase::Began, 4, {1, 1});
        engine.events().queueTouch(eng::TouchPhase::Moved, 4, {2, 2});
        engine.events().queueTouch(eng::TouchPhase::Ended, 4, {2, 2});
        engine.stepFrame();
        EXPECT_EQ(r.events, c.expected);
    }
}

TEST(TouchDispatch, ListenersAddedByAHandlerHearTheNextTouchChangeOnly) {
    eng::Engine engine;
    auto scene = std::make_shared<eng::Scene>();
    engine.director().runWithScene(scene);
    auto button = std::make_shared<eng::Node>();
    auto late = std::make_shared<eng::Node>();
    scene->addChild(button, 2);
    scene->addChild(late, 1);
    Recorder r;
    // Must not swallow, or the late listener could not hear the end and the test could not tell
    // late joining from blocking.
    auto l = claimer(r, "button", false);
    // Its move adds a listener: the scene as it stood before the handler decides who hears
    // that move, so the new one first hears the end.
    l->onMoved = [&](const eng::Touch& t) {
        r.events.push_back("button:moved:" + std::to_string(t.id));
        // Runs once, as only one move is queued. The new listener then hears "ended" for touch 5
        // although it never heard it begin.
        late->addTouchListener(r.allAtOnce("late"));
    };
    button->addTouchListener(l);
    engine.events().queueTouch(eng::TouchPhase::Began, 5, {1, 1});
    engine.events().queueTouch(eng::TouchPhase::Moved, 5, {2, 2});
    engine.events().queueTouch(eng::TouchPhase::Ended, 5, {2, 2});
    engine.stepFrame();
    EXPECT_EQ(r.events, (std::vector<std::string>{"button:began:5", "button:moved:5", "button:ended:5",
                                                  "late:ended:5"}));
}

TEST(TouchDispatch, MovesWithoutABeganAndTouchesDuringATransitionAreDropped) {
    eng::Engine engine;
    auto scene = std::make_shared<eng::Scene>();
    engine.director().runWithScene(scene);
    Recorder r;
    scene->addTouchListener(r.allAtOnce("s"));
    // Touch 1 never began, so neither its move nor its end may reach the listener.
    engine.events().queueTouch(eng::TouchPhase::Moved, 1, {1, 1});
    engine.events().queueTouch(eng::TouchPhase::Ended, 1, {1, 1});
    engine.stepFrame();
    EXPECT_TRUE(r.events.empty());

    auto next = std::make_shared<eng::Scene>();
    Recorder r2;
    next->addTouchListener(r2.allAtOnce("next"));
    engine.director().replaceScene(next, {eng::TransitionKind::CrossFade, 0.5});
    // Arrives while the cross-fade is running, so neither the outgoing nor the incoming scene may
    // hear it.
    engine.events().queueTouch(eng::TouchPhase::Began, 2, {1, 1});
    engine.stepFrame();
    EXPECT_TRUE(r2.events.empty());
    EXPECT_TRUE(r.events.empty());
    // These frames must outlast the 0.5 transition. The assertion stops the test if they don't,
    // since touch 3 would then be dropped for the wrong reason.
    engine.runFrames(20);
    ASSERT_FALSE(engine.director().isInTransition());
    engine.events().queueTouch(eng::TouchPhase::Began, 3, {1, 1});
    engine.stepFrame();
    EXPECT_EQ(r2.events, (std::vector<std::string>{"next:began:3"}));
}

TEST(TouchDispatch, ListenersOfRemovedOrHiddenNodesAreSkipped) {
    eng::Engine engine;
    auto scene = std::make_shared<eng::Scene>();
    engine.director().runWithScene(scene);
    auto a = std::make_shared<eng::Node>();
    auto b = std::make_shared<eng::Node>();
    scene->addChild(a, 2);
    scene->addChild(b, 1);
    Recorder r;
    // Replaces the recorder's began handler, so this listener logs a plain "a" without phase or
    // id.
    auto la = r.allAtOnce("a");
    // The front listener removes the one behind it: that one must not hear the touch.
    la->onTouchesBegan = [&](const std::vector<eng::Touch>&) {
        r.events.push_back("a");
        // The local pointer still owns the node after removal, so the silence of its listener
        // comes from leaving the scene, not from the node being destroyed.
        b->removeFromParent();
    };
    a->addTouchListener(la);
    b->addTouchListener(r.allAtOnce("b"));
    engine.events().queueTouch(eng::TouchPhase::Began, 1, {1, 1});
    engine.stepFrame();
    EXPECT_EQ(r.events, (std::vector<std::string>{"a"}));

    // The node stays in the scene with its listener attached; only visibility changes. A second
    // touch with a new id must leave the count at 1.
    a->setVisible(false);
    engine.events().queueTouch(eng::TouchPhase::Began, 2, {1, 1});
    engine.stepFrame();
    EXPECT_EQ(r.events.size(), 1u);
}

TEST(TouchDispatch, TouchIsConvertedIntoANodesSpace) {
    eng::Engine engine;
    auto scene = std::make_shared<eng::Scene>();
    engine.director().runWithScene(scene);
    auto panel = std::make_shared<eng::Node>();
    panel->setPosition(100, 50);
    panel->setScale(2);
    scene->addChild(panel);
    // Undoes the panel's position, then its scale: (140 - 100) / 2 = 20 and (70 - 50) / 2 = 10.
    eng::Vec2 local = panel->convertToNodeSpace({140, 70});
    EXPECT_FLOAT_EQ(local.x, 20);
    EXPECT_FLOAT_EQ(local.y, 10);
}

} // namespace

namespace {

// The app's key handler sees each key first and keeps the ones it takes from the scene.
TEST(KeyDispatch, TheAppsHandlerSeesKeysFirstAndKeepsWhatItTakes) {
    eng::Engine engine;
    auto scene = std::make_shared<eng::Scene>();
    engine.director().runWithScene(scene);
    std::vector<std::string> seen;
    auto l = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
    l->onKey = [&seen](const std::string& key, bool down) {
        seen.push_back("scene:" + key + (down ? "+" : "-"));
    };
    scene->addTouchListener(l);
    engine.events().setAppKeyHandler([&seen](const std::string& key, bool down) {
        seen.push_back("app:" + key + (down ? "+" : "-"));
        // True keeps the key from the scene, false passes it on. F1 is therefore logged only by
        // the app, while J is logged by the app and then the scene, for press and release alike.
        return key == "F1";
    });
    for (const char* key : {"F1", "J"}) {
        engine.events().queueKey(key, true);
        engine.events().queueKey(key, false);
    }
    engine.stepFrame();
    EXPECT_EQ(seen,
              (std::vector<std::string>{"app:F1+", "app:F1-", "app:J+", "scene:J+", "app:J-", "scene:J-"}));

    seen.clear();
    // An empty function removes the handler, so F1, kept from the scene before, now reaches it.
    engine.events().setAppKeyHandler({});
    engine.events().queueKey("F1", true);
    engine.stepFrame();
    EXPECT_EQ(seen, (std::vector<std::string>{"scene:F1+"})) << "a cleared handler takes nothing";
}

} // namespace
