// The engine's Renderer on an SDL_Renderer (window or offscreen software surface).
// The page (the visible size beginFrame gets) is fitted whole into the output and centred
// (eng::fitPage), y flipped; what lies outside it is covered black at endFrame. A quad that
// lands as a rectangle (turned, mirrored, or stored turned in its sheet) is one rotated blit;
// anything skewed is drawn as triangles. Shapes are untextured fills (upright rectangles
// through the rectangle filler, exact in software; anything turned as triangles). Mesh
// triangles go to SDL_RenderGeometry with one colour for all vertices; SDL has no second
// colour, so a two-colour tint draws with its light colour only. Pictures are uploaded on
// first draw into Texture::backendData (in software, in the texture format that matches the
// output's, so blits convert nothing); text is rasterised with SDL_ttf and kept in a small
// cache. Layer effects render into a target texture and are composed at endLayer; without
// render targets they draw plainly. Owns its GPU textures and fonts (freed in the
// destructor); the SDL_Renderer is not owned and must outlive it. TTF_Init must have been
// called. Game thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "engine/renderer.h"

struct SDL_Renderer;

namespace eng {

class SdlRenderer final : public Renderer {
public:
    // outputFormat: the SDL pixel format drawn into, for a software renderer on a surface (a
    // window's is found by itself), so that pictures are uploaded in the matching format.
    explicit SdlRenderer(SDL_Renderer* renderer, std::uint32_t outputFormat = 0);
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    void beginFrame(Size visible) override;
    void drawQuad(const QuadDraw& quad) override;
    void drawTriangles(const TrianglesDraw& triangles) override;
    void drawText(const TextDraw& text) override;
    void drawShape(const ShapeDraw& shape) override;
    void beginLayer(LayerEffect effect, float amount) override;
    void endLayer() override;
    void endFrame() override;

    SDL_Renderer* sdlRenderer() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace eng
