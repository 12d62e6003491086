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
    }
    void drawQuad(const QuadDraw& quad) override { quads.push_back(quad); }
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

    std::vector<QuadDraw> quads;
    std::vector<ShapeDraw> shapes;
};

} // namespace eng
