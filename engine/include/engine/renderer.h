// What a backend draws with. The engine walks the running scene and hands the
// renderer textured quads, textured triangles, text runs and plain shapes in drawing order, with the
// transform to world space (design points, y up). Scene transitions wrap a scene's
// drawing in a layer effect.
#pragma once

#include <span>
#include <string>

#include "engine/geometry.h"
#include "engine/node.h"

namespace eng {

class Texture;

struct QuadDraw {
    const Texture* texture = nullptr;
    Rect source;                // pixels in the texture (y down, as image rows are stored)
    bool sourceRotated = false; // the sheet stores the picture turned 90 degrees clockwise
    Affine toWorld;             // maps the quad's local box (0,0)-(size) to world points (flip included)
    Size size;                  // local box size in points
    float opacity = 1;          // 0..1
    Node::Color color;
};

struct TextDraw {
    std::string font; // resolved font file, empty when missing
    float fontSize = 12;
    std::string text;
    Affine toWorld;
    Size size;
    int align = 0; // 0 left, 1 centre, 2 right
    float opacity = 1;
    Node::Color color;
    bool outline = false;
    Node::Color outlineColor;
    float outlineWidth = 0;
    bool shadow = false;
    Node::Color shadowColor;
    Vec2 shadowOffset;
};

// Textured triangles (skeleton meshes): positions already in world points, texture
// coordinates in pixels of the texture (y down, as QuadDraw::source), three indices a
// triangle. The spans belong to the caller and live for the call only.
struct TrianglesDraw {
    const Texture* texture = nullptr;
    std::span<const float> positions; // x, y per vertex
    std::span<const float> texCoords; // u, v per vertex
    std::span<const unsigned> indices;
    float opacity = 1; // 0..1
    Node::Color color;
    // Two-colour tint: the picture's dark tones take this colour instead of black.
    bool twoColor = false;
    Node::Color darkColor{0, 0, 0};
};

// An untextured shape in local points: a filled or outlined rectangle with corners
// `from` and `to` (either diagonal), or a line from `from` to `to`. An outline lies
// inside its rectangle; widths are local points, never thinner than one pixel.
struct ShapeDraw {
    enum class Kind { FilledRect, RectOutline, Line };
    Kind kind = Kind::FilledRect;
    Vec2 from;
    Vec2 to;
    float lineWidth = 1;
    Affine toWorld;
    float opacity = 1; // 0..1
    Node::Color color;
};

enum class LayerEffect { None, Alpha, OffsetX, RadialClockwise, ShrinkRect };

class Renderer {
public:
    virtual ~Renderer() = default;
    virtual void beginFrame(Size visible) = 0;
    virtual void drawQuad(const QuadDraw& quad) = 0;
    virtual void drawTriangles(const TrianglesDraw& triangles) = 0;
    virtual void drawText(const TextDraw& text) = 0;
    virtual void drawShape(const ShapeDraw& shape) = 0;
    // Everything drawn until endLayer is composed with the effect; amount in [0, 1]
    // (alpha, share of the wipe, or the offset in points for OffsetX).
    virtual void beginLayer(LayerEffect effect, float amount) = 0;
    virtual void endLayer() = 0;
    virtual void endFrame() = 0;
};

} // namespace eng
