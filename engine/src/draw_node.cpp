/*
 * Keeps a list of shapes in the node's own coordinates and sends them to the renderer on each
 * draw, in the order they were added. Drawing does not use the list up, so adding the same shape
 * every frame piles up copies.
 */
#include "engine/draw_node.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace eng {

namespace {

// Sign -1 gives the low corner and 1 the high one: centre (100, 50) with size 40x20 yields (80,
// 40) and (120, 60).
Vec2 corner(Vec2 centre, Size size, float sign) {
    return {centre.x + sign * size.width / 2, centre.y + sign * size.height / 2};
}

} // namespace

void DrawNode::drawRect(Vec2 from, Vec2 to, Color color, float opacity, float lineWidth) {
    m_shapes.push_back(
        {ShapeDraw::Kind::RectOutline, from, to, color, std::clamp(opacity, 0.0f, 1.0f), lineWidth});
}

void DrawNode::drawSolidRect(Vec2 from, Vec2 to, Color color, float opacity) {
    m_shapes.push_back({ShapeDraw::Kind::FilledRect, from, to, color, std::clamp(opacity, 0.0f, 1.0f), 1});
}

void DrawNode::drawRectAt(Vec2 centre, Size size, Color color, float opacity, float lineWidth) {
    drawRect(corner(centre, size, -1), corner(centre, size, 1), color, opacity, lineWidth);
}

void DrawNode::drawSolidRectAt(Vec2 centre, Size size, Color color, float opacity) {
    drawSolidRect(corner(centre, size, -1), corner(centre, size, 1), color, opacity);
}

void DrawNode::drawLine(Vec2 from, Vec2 to, Color color, float opacity, float width) {
    m_shapes.push_back({ShapeDraw::Kind::Line, from, to, color, std::clamp(opacity, 0.0f, 1.0f), width});
}

void DrawNode::draw(Renderer& renderer, const Affine& toWorld, float opacity) {
    for (const Shape& s : m_shapes) {
        ShapeDraw d;
        d.kind = s.kind;
        d.from = s.from;
        d.to = s.to;
        d.lineWidth = s.lineWidth;
        d.toWorld = toWorld;
        // The node's opacity is multiplied in at draw time, so fading the node leaves the stored
        // shapes unchanged: 0.5 of 0.5 draws at 0.25, and a result of zero is skipped.
        d.opacity = opacity * s.opacity;
        d.color = s.color;
        if (d.opacity > 0) renderer.drawShape(d);
    }
}

void DrawNode::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["shapes"] = m_shapes.size();
}

} // namespace eng
