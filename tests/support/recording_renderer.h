// A renderer for tests: keeps what the engine drew in the last frame, in drawing order.
#pragma once

#include <string>
#include <vector>

#include <engine/renderer.h>
#include <engine/texture.h>

namespace eng {

class RecordingRenderer : public Renderer {
public:
    void beginFrame(Size) override {
        quads.clear();
        shapes.clear();
        triangles.clear();
    }
    void drawQuad(const QuadDraw& quad) override { quads.push_back(quad); }
    void drawTriangles(const TrianglesDraw& draw) override {
        Triangles t;
        t.texture = draw.texture;
        t.positions.assign(draw.positions.begin(), draw.positions.end());
        t.texCoords.assign(draw.texCoords.begin(), draw.texCoords.end());
        t.indices.assign(draw.indices.begin(), draw.indices.end());
        t.opacity = draw.opacity;
        t.color = draw.color;
        t.twoColor = draw.twoColor;
        t.darkColor = draw.darkColor;
        triangles.push_back(std::move(t));
    }
    void drawText(const TextDraw&) override {}
    void drawShape(const ShapeDraw& shape) override { shapes.push_back(shape); }
    void beginLayer(LayerEffect, float) override {}
    void endLayer() override {}
    void endFrame() override {}

    // The texture of every quad, "?" for none.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& q : quads)
            out.push_back(q.texture ? q.texture->name() : "?");
        return out;
    }

    // A triangles draw with its own copy of the arrays.
    struct Triangles {
        const Texture* texture = nullptr;
        std::vector<float> positions, texCoords;
        std::vector<unsigned> indices;
        float opacity = 1;
        Node::Color color;
        bool twoColor = false;
        Node::Color darkColor;
    };

    std::vector<QuadDraw> quads;
    std::vector<ShapeDraw> shapes;
    std::vector<Triangles> triangles;
};

} // namespace eng
