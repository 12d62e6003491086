// A node that draws plain shapes (rectangles, filled or outlined, and lines) in its own
// local points, with a colour and an opacity per shape; the node's opacity multiplies
// them. The node keeps its shapes until clear(), so a view of changing state clears and
// refills it once a frame. It has no content size and takes no touches.
#pragma once

#include <memory>
#include <vector>

#include "engine/node.h"
#include "engine/renderer.h"

namespace eng {

class DrawNode : public Node {
public:
    struct Shape {
        ShapeDraw::Kind kind = ShapeDraw::Kind::FilledRect;
        Vec2 from;
        Vec2 to;
        Color color;
        float opacity = 1; // 0..1
        float lineWidth = 1;
    };

    static std::shared_ptr<DrawNode> create() { return std::make_shared<DrawNode>(); }

    void clear() { m_shapes.clear(); }
    // By two opposite corners.
    void drawRect(Vec2 from, Vec2 to, Color color, float opacity = 1, float lineWidth = 1);
    void drawSolidRect(Vec2 from, Vec2 to, Color color, float opacity = 1);
    // By centre and size.
    void drawRectAt(Vec2 centre, Size size, Color color, float opacity = 1, float lineWidth = 1);
    void drawSolidRectAt(Vec2 centre, Size size, Color color, float opacity = 1);
    void drawLine(Vec2 from, Vec2 to, Color color, float opacity = 1, float width = 1);

    const std::vector<Shape>& shapes() const { return m_shapes; }

    void draw(Renderer& renderer, const Affine& toWorld, float opacity) override;
    const char* typeName() const override { return "DrawNode"; }
    void describe(nlohmann::json& out) const override;

private:
    std::vector<Shape> m_shapes;
};

} // namespace eng
