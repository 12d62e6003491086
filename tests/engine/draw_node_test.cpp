/*
 * Checks which shapes a DrawNode hands to the renderer, and in what form. The fixture puts the
 * node into a running scene and gives the engine a recording renderer. A test queues shapes on the
 * node, steps one frame and then reads renderer.shapes, so nothing can be compared before
 * engine.stepFrame() has run.
 */
#include "engine/draw_node.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/renderer.h"

#include "recording_renderer.h"

namespace eng {
namespace {

class DrawNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine.director().runWithScene(scene);
        scene->addChild(node);
        engine.setRenderer(&renderer);
    }
    // The engine holds a plain pointer to the renderer member. Members are destroyed in reverse
    // order, so the renderer goes before the engine, and the pointer is taken back first.
    void TearDown() override { engine.setRenderer(nullptr); }

    Engine engine;
    RecordingRenderer renderer;
    std::shared_ptr<Scene> scene = std::make_shared<Scene>();
    std::shared_ptr<DrawNode> node = DrawNode::create();
};

TEST_F(DrawNodeTest, ShapesReachTheRendererInOrderWithTheirCorners) {
    using K = ShapeDraw::Kind;
    const Node::Color red{255, 0, 0}, blue{0, 0, 255};
    node->drawRectAt({10, 20}, {6, 4}, red, 0.5f, 2);
    node->drawSolidRect({30, 40}, {1, 2}, blue);
    node->drawSolidRectAt({0, 0}, {10, 30}, red, 0.25f);
    node->drawLine({1, 1}, {9, 5}, blue, 1, 3);
    node->drawRect({5, 5}, {-5, -5}, red);
    engine.stepFrame();

    struct Want {
        K kind;
        Vec2 from, to;
        float width, opacity;
        Node::Color color;
    };
    // The At variants take a centre and a size: centre (10, 20) with size (6, 4) becomes corners
    // (7, 18) and (13, 22). The other calls pass their points through, and the last entry shows
    // that reversed corners are not sorted.
    const Want want[] = {
        {K::RectOutline, {7, 18}, {13, 22}, 2, 0.5f, red},  {K::FilledRect, {30, 40}, {1, 2}, 1, 1, blue},
        {K::FilledRect, {-5, -15}, {5, 15}, 1, 0.25f, red}, {K::Line, {1, 1}, {9, 5}, 3, 1, blue},
        {K::RectOutline, {5, 5}, {-5, -5}, 1, 1, red},
    };
    ASSERT_EQ(renderer.shapes.size(), std::size(want));
    for (std::size_t i = 0; i < std::size(want); ++i) {
        SCOPED_TRACE(i);
        const ShapeDraw& s = renderer.shapes[i];
        EXPECT_EQ(s.kind, want[i].kind);
        EXPECT_EQ(s.from, want[i].from);
        EXPECT_EQ(s.to, want[i].to);
        EXPECT_FLOAT_EQ(s.lineWidth, want[i].width);
        EXPECT_FLOAT_EQ(s.opacity, want[i].opacity);
        EXPECT_EQ(s.color, want[i].color);
    }
}

TEST_F(DrawNodeTest, TheNodesTransformAndOpacityApplyToEveryShape) {
    node->setPosition(100, 50);
    node->setScale(2);
    node->setOpacity(51); // one fifth
    node->drawRectAt({0, 0}, {4, 4}, {}, 0.5f);
    node->drawLine({1, 0}, {2, 0}, {});
    engine.stepFrame();
    ASSERT_EQ(renderer.shapes.size(), 2u);
    // Shape points stay in node space and toWorld carries the transform: (-2, -2) scaled by 2 and
    // moved by (100, 50) gives (96, 46).
    EXPECT_EQ(renderer.shapes[0].toWorld.apply({-2, -2}), Vec2(96, 46));
    EXPECT_EQ(renderer.shapes[1].toWorld.apply({2, 0}), Vec2(104, 50));
    // The node's opacity multiplies the shape's own: 51 / 255 = 0.2, and 0.2 * 0.5 = 0.1.
    EXPECT_FLOAT_EQ(renderer.shapes[0].opacity, 0.1f);
    EXPECT_FLOAT_EQ(renderer.shapes[1].opacity, 0.2f);
}

TEST_F(DrawNodeTest, ClearEmptiesTheNodeAndInvisibleShapesAreNotSent) {
    node->drawSolidRect({0, 0}, {1, 1}, {});
    node->drawSolidRect({0, 0}, {1, 1}, {}, 0);
    node->drawLine({0, 0}, {1, 1}, {}, -3); // clamped to nothing
    node->drawRect({0, 0}, {1, 1}, {}, 7);  // clamped to opaque
    engine.stepFrame();
    // The shapes with opacity 0 and -3 are dropped, so index 1 is the line's successor, the
    // rectangle drawn with 7.
    ASSERT_EQ(renderer.shapes.size(), 2u);
    EXPECT_FLOAT_EQ(renderer.shapes[1].opacity, 1);

    nlohmann::json j;
    node->describe(j);
    EXPECT_EQ(j["type"], "DrawNode");
    // The node still stores all four shapes; the invisible ones are left out only when the frame
    // is drawn.
    EXPECT_EQ(j["shapes"], 4);

    node->clear();
    EXPECT_TRUE(node->shapes().empty());
    engine.stepFrame();
    EXPECT_TRUE(renderer.shapes.empty());
}

} // namespace
} // namespace eng
