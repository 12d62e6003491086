#include "sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/log.h"
#include "engine/texture.h"
#include "sdl_picture_prefetch.h"

namespace eng {

namespace {

constexpr std::size_t kTextCacheSize = 256;
constexpr float kPi = 3.14159265358979f;

// The textures one SdlRenderer made for pictures. Shared with the slots hung on
// Texture::backendData so that whichever of picture and renderer dies first frees them
// exactly once; a slot whose renderer is gone holds nothing (SDL freed it with the renderer).
struct TextureOwner {
    std::set<SDL_Texture*> live;
};

struct TextureSlot final : Texture::BackendData {
    struct Entry {
        std::weak_ptr<TextureOwner> owner;
        SDL_Texture* texture = nullptr; // null: the picture could not be loaded
        int width = 0;
        int height = 0;
    };
    std::vector<Entry> entries; // one per renderer (window, screenshots)

    ~TextureSlot() override {
        for (auto& e : entries) {
            auto owner = e.owner.lock();
            if (owner && e.texture && owner->live.erase(e.texture)) SDL_DestroyTexture(e.texture);
        }
    }
};

std::uint8_t toByte(float unit) {
    return static_cast<std::uint8_t>(std::lround(std::clamp(unit, 0.0f, 1.0f) * 255.0f));
}

SDL_Color vertexColor(Node::Color c, float opacity) {
    return {c.r, c.g, c.b, toByte(opacity)};
}

struct TexCoords {
    SDL_FPoint bl, br, tr, tl;
};

} // namespace

struct SdlRenderer::Impl {
    struct Layer {
        LayerEffect effect = LayerEffect::None;
        float amount = 0;
        SDL_Texture* target = nullptr; // null: drawn straight, without the effect
    };
    struct CachedText {
        std::string key;
        SDL_Texture* texture = nullptr;
        int width = 0;
        int height = 0;
    };
    using FontKey = std::tuple<std::string, int, int>; // file, pixel size, outline pixels

    SDL_Renderer* r = nullptr;
    std::shared_ptr<TextureOwner> owner = std::make_shared<TextureOwner>();
    int outW = 0;
    int outH = 0;
    float scale = 1;
    bool targetsSupported = false;
    bool software = false;
    SDL_BlendMode premultiplied = SDL_BLENDMODE_BLEND;
    bool premultipliedOk = false;

    std::vector<Layer> layers;
    std::vector<SDL_Texture*> targets; // by nesting depth, output-sized

    std::map<FontKey, TTF_Font*> fonts;
    std::set<std::string> failedFonts;
    std::list<CachedText> texts; // most recently used first
    std::unordered_map<std::string, std::list<CachedText>::iterator> textIndex;

    SDL_FPoint toPixel(Vec2 world) const {
        return {world.x * scale, static_cast<float>(outH) - world.y * scale};
    }

    // Upright boxes go through the blitter: exact in software, where split triangles can
    // disagree by a texel along their shared edge. src null: the whole texture.
    bool blit(SDL_Texture* texture, const Affine& m, const Rect& box, const SDL_Rect* src, SDL_Color color) {
        if (m.b != 0 || m.c != 0) return false;
        const SDL_FPoint p0 = toPixel(m.apply({box.minX(), box.minY()}));
        const SDL_FPoint p1 = toPixel(m.apply({box.maxX(), box.maxY()}));
        const SDL_FRect dst{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                            std::fabs(p1.y - p0.y)};
        const int flip = (m.a < 0 ? SDL_FLIP_HORIZONTAL : 0) | (m.d < 0 ? SDL_FLIP_VERTICAL : 0);
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        SDL_RenderCopyExF(r, texture, src, &dst, 0, nullptr, static_cast<SDL_RendererFlip>(flip));
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
        return true;
    }

    void drawBox(SDL_Texture* texture, const Affine& toWorld, const Rect& box, const TexCoords& uv,
                 SDL_Color color) {
        const Vec2 corners[4] = {{box.minX(), box.minY()},
                                 {box.maxX(), box.minY()},
                                 {box.maxX(), box.maxY()},
                                 {box.minX(), box.maxY()}};
        const SDL_FPoint tex[4] = {uv.bl, uv.br, uv.tr, uv.tl};
        SDL_Vertex v[5];
        for (int i = 0; i < 4; ++i)
            v[i] = {toPixel(toWorld.apply(corners[i])), color, tex[i]};
        const bool quarterTurn = std::fabs(toWorld.a) < 1e-4f && std::fabs(toWorld.d) < 1e-4f;
        if (!software || !quarterTurn) {
            static const int indices[6] = {0, 1, 2, 0, 2, 3};
            SDL_RenderGeometry(r, texture, v, 4, indices, 6);
            return;
        }
        // The software renderer takes an axis-aligned two-triangle quad for a plain blit and
        // then loses the turn; a fan around the centre keeps it on the triangle path.
        v[4] = {toPixel(toWorld.apply({box.midX(), box.midY()})),
                color,
                {(uv.bl.x + uv.tr.x) / 2, (uv.bl.y + uv.tr.y) / 2}};
        static const int fan[12] = {4, 0, 1, 4, 1, 2, 4, 2, 3, 4, 3, 0};
        SDL_RenderGeometry(r, texture, v, 5, fan, 12);
    }

    // A solid rectangle of local points.
    void fill(const Affine& toWorld, const Rect& box, SDL_Color color) {
        if (toWorld.b == 0 && toWorld.c == 0) {
            const SDL_FPoint p0 = toPixel(toWorld.apply({box.minX(), box.minY()}));
            const SDL_FPoint p1 = toPixel(toWorld.apply({box.maxX(), box.maxY()}));
            const SDL_FRect dst{std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                                std::fabs(p1.y - p0.y)};
            SDL_SetRenderDrawBlendMode(r, SDL_BLENDMODE_BLEND);
            SDL_SetRenderDrawColor(r, color.r, color.g, color.b, color.a);
            SDL_RenderFillRectF(r, &dst);
            return;
        }
        const Vec2 corners[4] = {{box.minX(), box.minY()},
                                 {box.maxX(), box.minY()},
                                 {box.maxX(), box.maxY()},
                                 {box.minX(), box.maxY()}};
        SDL_Vertex v[4];
        for (int i = 0; i < 4; ++i)
            v[i] = {toPixel(toWorld.apply(corners[i])), color, {0, 0}};
        static const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(r, nullptr, v, 4, indices, 6);
    }

    void line(const Affine& toWorld, Vec2 from, Vec2 to, float pixels, SDL_Color color) {
        const SDL_FPoint p0 = toPixel(toWorld.apply(from)), p1 = toPixel(toWorld.apply(to));
        const float dx = p1.x - p0.x, dy = p1.y - p0.y, len = std::sqrt(dx * dx + dy * dy);
        if (!(len > 0)) return;
        const float nx = -dy / len * pixels / 2, ny = dx / len * pixels / 2;
        SDL_Vertex v[4] = {{{p0.x + nx, p0.y + ny}, color, {0, 0}},
                           {{p1.x + nx, p1.y + ny}, color, {0, 0}},
                           {{p1.x - nx, p1.y - ny}, color, {0, 0}},
                           {{p0.x - nx, p0.y - ny}, color, {0, 0}}};
        static const int indices[6] = {0, 1, 2, 0, 2, 3};
        SDL_RenderGeometry(r, nullptr, v, 4, indices, 6);
    }

    void drawWhole(SDL_Texture* texture, const Affine& toWorld, const Rect& box, SDL_Color color) {
        if (!blit(texture, toWorld, box, nullptr, color))
            drawBox(texture, toWorld, box, TexCoords{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, color);
    }

    const TextureSlot::Entry* picture(const Texture& texture) {
        auto* slot = dynamic_cast<TextureSlot*>(texture.backendData.get());
        if (!slot) {
            texture.backendData = std::make_unique<TextureSlot>();
            slot = static_cast<TextureSlot*>(texture.backendData.get());
        }
        std::erase_if(slot->entries, [](const TextureSlot::Entry& e) { return e.owner.expired(); });
        for (const auto& e : slot->entries)
            if (e.owner.lock() == owner) return &e;

        TextureSlot::Entry entry;
        entry.owner = owner;
        SDL_Surface* surface = takePrefetchedPicture(texture.path());
        if (!surface) surface = IMG_Load(texture.path().c_str());
        if (surface) {
            entry.texture = SDL_CreateTextureFromSurface(r, surface);
            SDL_FreeSurface(surface);
        }
        if (entry.texture) {
            SDL_SetTextureBlendMode(entry.texture, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(entry.texture, SDL_ScaleModeLinear);
            SDL_QueryTexture(entry.texture, nullptr, nullptr, &entry.width, &entry.height);
            owner->live.insert(entry.texture);
        } else {
            logLine("render", "cannot load picture \"%s\": %s", texture.path().c_str(), SDL_GetError());
        }
        slot->entries.push_back(entry);
        return &slot->entries.back();
    }

    TTF_Font* font(const std::string& path, int pixels, int outline) {
        FontKey key{path, pixels, outline};
        if (auto it = fonts.find(key); it != fonts.end()) return it->second;
        if (failedFonts.count(path)) return nullptr;
        TTF_Font* f = TTF_OpenFont(path.c_str(), pixels);
        if (!f) {
            logLine("render", "cannot open font \"%s\": %s", path.c_str(), TTF_GetError());
            failedFonts.insert(path);
            return nullptr;
        }
        if (outline > 0) TTF_SetFontOutline(f, outline);
        fonts.emplace(key, f);
        return f;
    }

    // White text, so one texture serves every tint (vertex colours do the colouring).
    const CachedText* text(const std::string& fontPath, int pixels, int outline, int align,
                           const std::string& utf8) {
        std::string key = fontPath + '\n' + std::to_string(pixels) + ':' + std::to_string(outline) + ':' +
                          std::to_string(align) + '\n' + utf8;
        if (auto it = textIndex.find(key); it != textIndex.end()) {
            texts.splice(texts.begin(), texts, it->second);
            return &texts.front();
        }
        TTF_Font* f = font(fontPath, pixels, outline);
        if (!f) return nullptr;
#if SDL_TTF_VERSION_ATLEAST(2, 20, 0)
        TTF_SetFontWrappedAlign(f, align == 1   ? TTF_WRAPPED_ALIGN_CENTER
                                   : align == 2 ? TTF_WRAPPED_ALIGN_RIGHT
                                                : TTF_WRAPPED_ALIGN_LEFT);
#endif
        SDL_Surface* surface =
            TTF_RenderUTF8_Blended_Wrapped(f, utf8.c_str(), SDL_Color{255, 255, 255, 255}, 0);
        if (!surface) return nullptr; // text with nothing to draw, such as only line breaks
        SDL_Texture* texture = SDL_CreateTextureFromSurface(r, surface);
        CachedText entry{key, texture, surface->w, surface->h};
        SDL_FreeSurface(surface);
        if (!texture) return nullptr;
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
        texts.push_front(std::move(entry));
        textIndex[key] = texts.begin();
        while (texts.size() > kTextCacheSize) {
            SDL_DestroyTexture(texts.back().texture);
            textIndex.erase(texts.back().key);
            texts.pop_back();
        }
        return &texts.front();
    }

    void freeTargets() {
        for (SDL_Texture* t : targets)
            if (t) SDL_DestroyTexture(t);
        targets.clear();
    }

    SDL_Texture* target(std::size_t depth) {
        while (targets.size() <= depth)
            targets.push_back(nullptr);
        SDL_Texture*& t = targets[depth];
        if (t) return t;
        t = SDL_CreateTexture(r, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, std::max(outW, 1),
                              std::max(outH, 1));
        if (!t) {
            logLine("render", "no layer texture: %s", SDL_GetError());
            return nullptr;
        }
        // Drawing over transparent black leaves colours premultiplied; composing them as such
        // keeps translucent edges from darkening. Renderers without custom modes get plain blending.
        premultipliedOk = SDL_SetTextureBlendMode(t, premultiplied) == 0;
        if (!premultipliedOk) SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        return t;
    }

    // A point on the output's border in the direction clockwise from 12 o'clock.
    SDL_FPoint borderPoint(float angle) const {
        const float cx = static_cast<float>(outW) / 2, cy = static_cast<float>(outH) / 2;
        const float dx = std::sin(angle), dy = -std::cos(angle);
        float t = 1e30f;
        if (dx > 1e-6f) t = std::min(t, (static_cast<float>(outW) - cx) / dx);
        if (dx < -1e-6f) t = std::min(t, -cx / dx);
        if (dy > 1e-6f) t = std::min(t, (static_cast<float>(outH) - cy) / dy);
        if (dy < -1e-6f) t = std::min(t, -cy / dy);
        return {cx + t * dx, cy + t * dy};
    }

    void drawUnswept(SDL_Texture* t, float swept) {
        const float w = static_cast<float>(outW), h = static_cast<float>(outH);
        const float start = 2 * kPi * swept;
        const float corner = std::atan2(w / 2, h / 2); // angle of the top-right corner
        std::vector<SDL_FPoint> rim{borderPoint(start)};
        for (float a : {corner, kPi - corner, kPi + corner, 2 * kPi - corner})
            if (a > start) rim.push_back(borderPoint(a));
        rim.push_back({w / 2, 0});

        std::vector<SDL_Vertex> v;
        const SDL_Color white{255, 255, 255, 255};
        auto vertex = [&](SDL_FPoint p) { return SDL_Vertex{p, white, {p.x / w, p.y / h}}; };
        for (std::size_t i = 0; i + 1 < rim.size(); ++i) {
            v.push_back(vertex({w / 2, h / 2}));
            v.push_back(vertex(rim[i]));
            v.push_back(vertex(rim[i + 1]));
        }
        SDL_RenderGeometry(r, t, v.data(), static_cast<int>(v.size()), nullptr, 0);
    }

    void compose(const Layer& layer) {
        SDL_Texture* t = layer.target;
        const float w = static_cast<float>(outW), h = static_cast<float>(outH);
        const float p = std::clamp(layer.amount, 0.0f, 1.0f);
        SDL_FRect dst{0, 0, w, h};
        std::uint8_t alpha = 255;
        switch (layer.effect) {
        case LayerEffect::None:
            break;
        case LayerEffect::Alpha:
            alpha = toByte(p);
            if (alpha == 0) return;
            break;
        case LayerEffect::OffsetX:
            dst.x = layer.amount * scale;
            break;
        case LayerEffect::ShrinkRect: {
            const float f = 1 - p;
            if (f <= 0) return;
            dst = {w * (1 - f) / 2, h * (1 - f) / 2, w * f, h * f};
            break;
        }
        case LayerEffect::RadialClockwise:
            if (p >= 1) return;
            drawUnswept(t, p);
            return;
        }
        const std::uint8_t tint = premultipliedOk ? alpha : 255;
        SDL_SetTextureColorMod(t, tint, tint, tint);
        SDL_SetTextureAlphaMod(t, alpha);
        SDL_RenderCopyF(r, t, nullptr, &dst);
        SDL_SetTextureColorMod(t, 255, 255, 255);
        SDL_SetTextureAlphaMod(t, 255);
    }

    SDL_Texture* innermostTarget() const {
        for (auto it = layers.rbegin(); it != layers.rend(); ++it)
            if (it->target) return it->target;
        return nullptr;
    }
};

SdlRenderer::SdlRenderer(SDL_Renderer* renderer) : m_impl(std::make_unique<Impl>()) {
    m_impl->r = renderer;
    m_impl->targetsSupported = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
    SDL_RendererInfo info;
    m_impl->software = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    m_impl->premultiplied = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
}

SdlRenderer::~SdlRenderer() {
    Impl& m = *m_impl;
    if (m.targetsSupported) SDL_SetRenderTarget(m.r, nullptr);
    m.freeTargets();
    for (auto& t : m.texts)
        SDL_DestroyTexture(t.texture);
    for (auto& [key, f] : m.fonts)
        TTF_CloseFont(f);
    for (SDL_Texture* t : m.owner->live)
        SDL_DestroyTexture(t);
    m.owner->live.clear();
}

SDL_Renderer* SdlRenderer::sdlRenderer() const {
    return m_impl->r;
}

void SdlRenderer::beginFrame(Size visible) {
    Impl& m = *m_impl;
    if (m.targetsSupported) SDL_SetRenderTarget(m.r, nullptr);
    m.layers.clear();
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(m.r, &w, &h);
    if (w != m.outW || h != m.outH) m.freeTargets();
    m.outW = w;
    m.outH = h;
    m.scale = visible.height > 0 ? static_cast<float>(h) / visible.height : 1.0f;
    SDL_SetRenderDrawColor(m.r, 0, 0, 0, 255);
    SDL_RenderClear(m.r);
}

void SdlRenderer::drawQuad(const QuadDraw& q) {
    if (!q.texture || q.texture->isPlaceholder() || q.size.width <= 0 || q.size.height <= 0) return;
    const TextureSlot::Entry* pic = m_impl->picture(*q.texture);
    if (!pic || !pic->texture || pic->width <= 0 || pic->height <= 0) return;
    const float tw = static_cast<float>(pic->width), th = static_cast<float>(pic->height);
    const Rect& s = q.source;
    const Affine& m = q.toWorld;
    const bool wholePixels = s.minX() == std::floor(s.minX()) && s.minY() == std::floor(s.minY()) &&
                             s.size.width == std::floor(s.size.width) &&
                             s.size.height == std::floor(s.size.height);
    const SDL_Rect src{static_cast<int>(s.minX()), static_cast<int>(s.minY()), static_cast<int>(s.size.width),
                       static_cast<int>(s.size.height)};
    const SDL_Color color = vertexColor(q.color, q.opacity);
    const Rect box{0, 0, q.size.width, q.size.height};
    if (!q.sourceRotated && wholePixels && m_impl->blit(pic->texture, m, box, &src, color)) return;
    TexCoords uv;
    if (q.sourceRotated) {
        // The upright picture's bottom-left sits at the stored block's top-left, and its
        // top edge runs down the block's right side.
        const float u0 = s.minX() / tw, u1 = (s.minX() + s.size.height) / tw;
        const float v0 = s.minY() / th, v1 = (s.minY() + s.size.width) / th;
        uv = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    } else {
        const float u0 = s.minX() / tw, u1 = s.maxX() / tw;
        const float v0 = s.minY() / th, v1 = s.maxY() / th; // v0 is the top row
        uv = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    }
    m_impl->drawBox(pic->texture, m, box, uv, color);
}

void SdlRenderer::drawText(const TextDraw& t) {
    Impl& m = *m_impl;
    if (t.font.empty() || t.text.empty() || t.fontSize <= 0) return;
    const Affine& a = t.toWorld;
    const float worldScale = std::sqrt(std::fabs(a.a * a.d - a.b * a.c));
    if (!(worldScale > 0)) return;
    // Rasterise at the size the text covers on screen, so it stays sharp when scaled.
    const int pixels = std::clamp(static_cast<int>(std::lround(t.fontSize * m.scale * worldScale)), 1, 512);
    const float pointsPerPixel = t.fontSize / static_cast<float>(pixels);
    const int outlinePixels =
        (t.outline && t.outlineWidth > 0)
            ? std::max(1, static_cast<int>(std::lround(t.outlineWidth / pointsPerPixel)))
            : 0;

    const Impl::CachedText* outline =
        outlinePixels ? m.text(t.font, pixels, outlinePixels, t.align, t.text) : nullptr;
    const Impl::CachedText* plain = m.text(t.font, pixels, 0, t.align, t.text);
    if (!plain) return;
    const float w = static_cast<float>(plain->width) * pointsPerPixel;
    const float h = static_cast<float>(plain->height) * pointsPerPixel;
    const float pad = outlinePixels ? t.outlineWidth : 0;
    const float x = t.align == 0 ? pad : t.align == 2 ? t.size.width - pad - w : (t.size.width - w) / 2;
    const float y = (t.size.height - h) / 2;

    if (t.shadow)
        m.drawWhole(plain->texture, a, Rect{x + t.shadowOffset.x, y + t.shadowOffset.y, w, h},
                    vertexColor(t.shadowColor, t.opacity));
    if (outline) {
        const float o = static_cast<float>(outlinePixels) * pointsPerPixel;
        m.drawWhole(outline->texture, a,
                    Rect{x - o, y - o, static_cast<float>(outline->width) * pointsPerPixel,
                         static_cast<float>(outline->height) * pointsPerPixel},
                    vertexColor(t.outlineColor, t.opacity));
    }
    m.drawWhole(plain->texture, a, Rect{x, y, w, h}, vertexColor(t.color, t.opacity));
}

void SdlRenderer::drawShape(const ShapeDraw& s) {
    Impl& m = *m_impl;
    const SDL_Color color = vertexColor(s.color, s.opacity);
    const Affine& a = s.toWorld;
    const float pixelsPerPoint = m.scale * std::sqrt(std::fabs(a.a * a.d - a.b * a.c));
    if (color.a == 0 || !(pixelsPerPoint > 0)) return;
    // Never thinner than one pixel, so a thin outline cannot vanish when scaled down.
    const float width = std::max(s.lineWidth, 1 / pixelsPerPoint);
    if (s.kind == ShapeDraw::Kind::Line) {
        m.line(a, s.from, s.to, width * pixelsPerPoint, color);
        return;
    }
    const float x0 = std::min(s.from.x, s.to.x), x1 = std::max(s.from.x, s.to.x);
    const float y0 = std::min(s.from.y, s.to.y), y1 = std::max(s.from.y, s.to.y);
    const float w = x1 - x0, h = y1 - y0;
    if (s.kind == ShapeDraw::Kind::FilledRect || 2 * width >= w || 2 * width >= h) {
        m.fill(a, Rect{x0, y0, w, h}, color);
        return;
    }
    // Four strips that do not overlap, so a translucent outline has even corners.
    m.fill(a, Rect{x0, y0, w, width}, color);
    m.fill(a, Rect{x0, y1 - width, w, width}, color);
    m.fill(a, Rect{x0, y0 + width, width, h - 2 * width}, color);
    m.fill(a, Rect{x1 - width, y0 + width, width, h - 2 * width}, color);
}

void SdlRenderer::beginLayer(LayerEffect effect, float amount) {
    Impl& m = *m_impl;
    Impl::Layer layer{effect, amount, nullptr};
    if (effect != LayerEffect::None && m.targetsSupported) {
        SDL_Texture* t = m.target(m.layers.size());
        if (t && SDL_SetRenderTarget(m.r, t) == 0) {
            SDL_SetRenderDrawColor(m.r, 0, 0, 0, 0);
            SDL_RenderClear(m.r);
            layer.target = t;
        }
    }
    m.layers.push_back(layer);
}

void SdlRenderer::endLayer() {
    Impl& m = *m_impl;
    if (m.layers.empty()) return;
    Impl::Layer layer = m.layers.back();
    m.layers.pop_back();
    if (!layer.target) return;
    SDL_SetRenderTarget(m.r, m.innermostTarget());
    m.compose(layer);
}

void SdlRenderer::endFrame() {
    while (!m_impl->layers.empty())
        endLayer();
    SDL_RenderFlush(m_impl->r);
}

} // namespace eng
