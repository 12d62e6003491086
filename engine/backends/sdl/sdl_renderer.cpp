#include "sdl_renderer.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <list>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <unordered_map>
#include <vector>

#include "engine/director.h"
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
        SDL_ScaleMode filter = SDL_ScaleModeLinear;
        SDL_Texture* mirrored = nullptr; // the picture mirrored left to right, made on first need
        bool mirrorTried = false;
    };
    std::vector<Entry> entries; // one per renderer (window, screenshots)

    ~TextureSlot() override {
        for (auto& e : entries) {
            auto owner = e.owner.lock();
            if (!owner) continue;
            for (SDL_Texture* t : {e.texture, e.mirrored})
                if (t && owner->live.erase(t)) SDL_DestroyTexture(t);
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

// A picture's block placed as one blit: flipped, then turned clockwise about the middle of dst.
struct Placement {
    SDL_FRect dst{};
    double angle = 0; // degrees, clockwise on the output
    SDL_RendererFlip flip = SDL_FLIP_NONE;
};

// A picture in a texture of `format`, or null. Drawing converts nothing when the texture
// matches what it is drawn into; SDL's own choice is kept when no format was found.
SDL_Texture* makeTexture(SDL_Renderer* r, SDL_Surface* surface, Uint32 format) {
    if (format == SDL_PIXELFORMAT_UNKNOWN || surface->format->format == format)
        return SDL_CreateTextureFromSurface(r, surface);
    SDL_Surface* converted = SDL_ConvertSurfaceFormat(surface, format, 0);
    if (!converted) return SDL_CreateTextureFromSurface(r, surface);
    SDL_Texture* t = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_STATIC, converted->w, converted->h);
    if (t && SDL_UpdateTexture(t, nullptr, converted->pixels, converted->pitch) != 0) {
        SDL_DestroyTexture(t);
        t = nullptr;
    }
    SDL_FreeSurface(converted);
    return t ? t : SDL_CreateTextureFromSurface(r, surface);
}

// The picture mirrored left to right, as makeTexture would upload it.
SDL_Texture* makeMirroredTexture(SDL_Renderer* r, SDL_Surface* surface, Uint32 format) {
    SDL_Surface* rows = SDL_ConvertSurfaceFormat(
        surface, format != SDL_PIXELFORMAT_UNKNOWN ? format : Uint32{SDL_PIXELFORMAT_ARGB8888}, 0);
    if (!rows) return nullptr;
    for (int y = 0; y < rows->h; ++y) {
        auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(rows->pixels) + y * rows->pitch);
        std::reverse(row, row + rows->w);
    }
    SDL_Texture* t = makeTexture(r, rows, rows->format->format);
    SDL_FreeSurface(rows);
    return t;
}

// The renderer's texture format with alpha whose colour channels sit where the output's do.
Uint32 pictureFormatFor(const SDL_RendererInfo& info, Uint32 output) {
    int bpp = 0;
    Uint32 rm = 0, gm = 0, bm = 0, am = 0;
    if (output == SDL_PIXELFORMAT_UNKNOWN || !SDL_PixelFormatEnumToMasks(output, &bpp, &rm, &gm, &bm, &am))
        return SDL_PIXELFORMAT_UNKNOWN;
    for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
        const Uint32 f = info.texture_formats[i];
        int fbpp = 0;
        Uint32 fr = 0, fg = 0, fb = 0, fa = 0;
        if (SDL_ISPIXELFORMAT_FOURCC(f) || !SDL_PixelFormatEnumToMasks(f, &fbpp, &fr, &fg, &fb, &fa))
            continue;
        if (fbpp == 32 && fa != 0 && fr == rm && fg == gm && fb == bm) return f;
    }
    return SDL_PIXELFORMAT_UNKNOWN;
}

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
    Vec2 offset;      // of the page from the output's left and bottom edges, in pixels
    SDL_FRect page{}; // the page's pixels; outside it is the letterbox
    bool targetsSupported = false;
    bool software = false;
    Uint32 pictureFormat = SDL_PIXELFORMAT_UNKNOWN; // pictures and text are uploaded in this
    SDL_BlendMode premultiplied = SDL_BLENDMODE_BLEND;
    bool premultipliedOk = false;

    std::vector<Layer> layers;
    std::vector<SDL_Vertex> meshVertices; // kept between meshes so drawing does not allocate
    std::vector<int> meshIndices;
    std::vector<SDL_Texture*> targets; // by nesting depth, output-sized

    std::map<FontKey, TTF_Font*> fonts;
    std::set<std::string> failedFonts;
    std::list<CachedText> texts; // most recently used first
    std::unordered_map<std::string, std::list<CachedText>::iterator> textIndex;

    SDL_FPoint toPixel(Vec2 world) const {
        return {offset.x + world.x * scale, static_cast<float>(outH) - offset.y - world.y * scale};
    }

    // The box under toWorld as one blit of a picture's block, when it lands as a rectangle
    // (any turn, any mirror). rotated: the block holds the picture turned a quarter clockwise.
    // Upright results keep their corners exact, as the rectangle blitter wants them.
    std::optional<Placement> place(const Affine& m, const Rect& box, bool rotated) const {
        const SDL_FPoint ex{scale * m.a, -scale * m.b}, ey{scale * m.c, -scale * m.d};
        // Where the block's rows (u) and columns (v) run on the output, per local point.
        const SDL_FPoint u = rotated ? ey : ex;
        const SDL_FPoint v = rotated ? ex : SDL_FPoint{-ey.x, -ey.y};
        const float uLen = std::hypot(u.x, u.y), vLen = std::hypot(v.x, v.y);
        if (!(uLen > 0) || !(vLen > 0) || std::fabs(u.x * v.x + u.y * v.y) > 1e-4f * uLen * vLen)
            return std::nullopt;
        Placement p;
        if (u.y == 0 && v.x == 0) {
            const SDL_FPoint p0 = toPixel(m.apply({box.minX(), box.minY()}));
            const SDL_FPoint p1 = toPixel(m.apply({box.maxX(), box.maxY()}));
            p.dst = {std::min(p0.x, p1.x), std::min(p0.y, p1.y), std::fabs(p1.x - p0.x),
                     std::fabs(p1.y - p0.y)};
            p.flip = static_cast<SDL_RendererFlip>((u.x < 0 ? SDL_FLIP_HORIZONTAL : 0) |
                                                   (v.y < 0 ? SDL_FLIP_VERTICAL : 0));
            return p;
        }
        // Mirrored: flipped across its rows first, so the turn brings u to the opposite side.
        const bool mirrored = u.x * v.y - u.y * v.x < 0;
        double angle = std::atan2(mirrored ? -u.y : u.y, mirrored ? -u.x : u.x) * 180.0 / kPi;
        const double quarters = std::round(angle / 90);
        if (std::fabs(angle - quarters * 90) < 1e-3) angle = quarters * 90; // exact quarter turns
        const float w = uLen * (rotated ? box.size.height : box.size.width);
        const float h = vLen * (rotated ? box.size.width : box.size.height);
        const SDL_FPoint c = toPixel(m.apply({box.midX(), box.midY()}));
        p.dst = {c.x - w / 2, c.y - h / 2, w, h};
        p.angle = angle;
        p.flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
        return p;
    }

    // In software, turning by other than quarters filters nearest: rotating with blending
    // costs several times more and differs from it in hardly a pixel. Scaled blits stay linear.
    // SDL reads the filter when it runs a batch, so draws queued before a change are flushed.
    void chooseFilter(TextureSlot::Entry& pic, const Placement& p) {
        if (!software) return;
        const SDL_ScaleMode want = std::fmod(p.angle, 90.0) != 0 ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
        if (want == pic.filter) return;
        SDL_RenderFlush(r);
        SDL_SetTextureScaleMode(pic.texture, want);
        pic.filter = want;
    }

    void copy(SDL_Texture* texture, const Placement& p, const SDL_Rect* src, SDL_Color color) {
        SDL_SetTextureColorMod(texture, color.r, color.g, color.b);
        SDL_SetTextureAlphaMod(texture, color.a);
        SDL_RenderCopyExF(r, texture, src, &p.dst, p.angle, nullptr, p.flip);
        SDL_SetTextureColorMod(texture, 255, 255, 255);
        SDL_SetTextureAlphaMod(texture, 255);
    }

    void drawBox(SDL_Texture* texture, const Affine& toWorld, const Rect& box, const TexCoords& uv,
                 bool rotated, SDL_Color color) {
        const Vec2 corners[4] = {{box.minX(), box.minY()},
                                 {box.maxX(), box.minY()},
                                 {box.maxX(), box.maxY()},
                                 {box.minX(), box.maxY()}};
        const SDL_FPoint tex[4] = {uv.bl, uv.br, uv.tr, uv.tl};
        SDL_Vertex v[5];
        for (int i = 0; i < 4; ++i)
            v[i] = {toPixel(toWorld.apply(corners[i])), color, tex[i]};
        const bool quarterTurn = std::fabs(toWorld.a) < 1e-4f && std::fabs(toWorld.d) < 1e-4f;
        if (!software || (!quarterTurn && !rotated)) {
            static const int indices[6] = {0, 1, 2, 0, 2, 3};
            SDL_RenderGeometry(r, texture, v, 4, indices, 6);
            return;
        }
        // The software renderer takes an axis-aligned two-triangle quad for a plain blit and
        // then loses a turn of the picture against its corners (a turned box, or a block stored
        // turned); a fan around the centre keeps it on the triangle path.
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
        if (const auto p = place(toWorld, box, false))
            copy(texture, *p, nullptr, color);
        else
            drawBox(texture, toWorld, box, TexCoords{{0, 1}, {1, 1}, {1, 0}, {0, 0}}, false, color);
    }

    // The picture file as a texture of this renderer, blended and filtered, or null.
    SDL_Texture* upload(const Texture& texture, bool mirrored) {
        SDL_Texture* t = nullptr;
        // The window may have decoded the first scene's pictures while it started.
        SDL_Surface* surface = mirrored ? nullptr : takePrefetchedPicture(texture.path());
        if (!surface) surface = IMG_Load(texture.path().c_str());
        if (surface) {
            t = mirrored ? makeMirroredTexture(r, surface, pictureFormat)
                         : makeTexture(r, surface, pictureFormat);
            SDL_FreeSurface(surface);
        }
        if (!t) return nullptr;
        SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
        SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        owner->live.insert(t);
        return t;
    }

    TextureSlot::Entry* picture(const Texture& texture) {
        auto* slot = dynamic_cast<TextureSlot*>(texture.backendData.get());
        if (!slot) {
            texture.backendData = std::make_unique<TextureSlot>();
            slot = static_cast<TextureSlot*>(texture.backendData.get());
        }
        // Compared by owner, not locked: a dead renderer's weak pointer keeps its own block.
        for (auto& e : slot->entries)
            if (!e.owner.owner_before(owner) && !owner.owner_before(e.owner)) return &e;
        std::erase_if(slot->entries, [](const TextureSlot::Entry& e) { return e.owner.expired(); });

        TextureSlot::Entry entry;
        entry.owner = owner;
        entry.texture = upload(texture, false);
        if (entry.texture) {
            SDL_QueryTexture(entry.texture, nullptr, nullptr, &entry.width, &entry.height);
        } else {
            logLine("render", "cannot load picture \"%s\": %s", texture.path().c_str(), SDL_GetError());
        }
        slot->entries.push_back(entry);
        return &slot->entries.back();
    }

    // The software renderer mirrors by copying the block out, flipping and blending it again;
    // a mirrored copy of the picture blits straight, and gives the very same pixels.
    SDL_Texture* mirroredPicture(const Texture& texture, TextureSlot::Entry& pic) {
        if (!pic.mirrorTried) {
            pic.mirrorTried = true;
            pic.mirrored = upload(texture, true);
        }
        return pic.mirrored;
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
        SDL_Texture* texture = makeTexture(r, surface, pictureFormat);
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
        // In the pictures' format, so neither drawing into it nor composing it converts.
        const Uint32 format =
            pictureFormat != SDL_PIXELFORMAT_UNKNOWN ? pictureFormat : Uint32{SDL_PIXELFORMAT_ARGB8888};
        t = SDL_CreateTexture(r, format, SDL_TEXTUREACCESS_TARGET, std::max(outW, 1), std::max(outH, 1));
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

SdlRenderer::SdlRenderer(SDL_Renderer* renderer, std::uint32_t outputFormat)
    : m_impl(std::make_unique<Impl>()) {
    m_impl->r = renderer;
    m_impl->targetsSupported = SDL_RenderTargetSupported(renderer) == SDL_TRUE;
    SDL_RendererInfo info;
    const bool known = SDL_GetRendererInfo(renderer, &info) == 0;
    m_impl->software = known && (info.flags & SDL_RENDERER_SOFTWARE) != 0;
    if (outputFormat == SDL_PIXELFORMAT_UNKNOWN)
        if (SDL_Window* window = SDL_RenderGetWindow(renderer))
            outputFormat = SDL_GetWindowPixelFormat(window);
    // Only the software blitter pays for a picture whose bytes sit otherwise than the output's;
    // a GPU samples either alike, and converting would only slow the upload.
    if (m_impl->software) m_impl->pictureFormat = pictureFormatFor(info, outputFormat);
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
    const Viewport v = fitPage(visible, {static_cast<float>(w), static_cast<float>(h)});
    m.scale = v.scale;
    m.offset = v.offset;
    m.page = {v.offset.x, static_cast<float>(h) - v.offset.y - visible.height * v.scale,
              visible.width * v.scale, visible.height * v.scale};
    SDL_SetRenderDrawColor(m.r, 0, 0, 0, 255);
    SDL_RenderClear(m.r);
}

void SdlRenderer::drawQuad(const QuadDraw& q) {
    if (!q.texture || q.texture->isPlaceholder() || q.size.width <= 0 || q.size.height <= 0) return;
    TextureSlot::Entry* pic = m_impl->picture(*q.texture);
    if (!pic || !pic->texture || pic->width <= 0 || pic->height <= 0) return;
    const float tw = static_cast<float>(pic->width), th = static_cast<float>(pic->height);
    const Rect& s = q.source;
    const Affine& m = q.toWorld;
    const SDL_Color color = vertexColor(q.color, q.opacity);
    const Rect box{0, 0, q.size.width, q.size.height};
    // The block as stored: a turned frame keeps its height along the sheet's rows.
    const float blockW = q.sourceRotated ? s.size.height : s.size.width;
    const float blockH = q.sourceRotated ? s.size.width : s.size.height;
    const bool wholePixels = s.minX() == std::floor(s.minX()) && s.minY() == std::floor(s.minY()) &&
                             blockW == std::floor(blockW) && blockH == std::floor(blockH);
    if (wholePixels) {
        if (const auto p = m_impl->place(m, box, q.sourceRotated)) {
            const SDL_Rect src{static_cast<int>(s.minX()), static_cast<int>(s.minY()),
                               static_cast<int>(blockW), static_cast<int>(blockH)};
            if (m_impl->software && p->angle == 0 && p->flip == SDL_FLIP_HORIZONTAL) {
                if (SDL_Texture* mirrored = m_impl->mirroredPicture(*q.texture, *pic)) {
                    const SDL_Rect across{pic->width - src.x - src.w, src.y, src.w, src.h};
                    m_impl->copy(mirrored, Placement{p->dst, 0, SDL_FLIP_NONE}, &across, color);
                    return;
                }
            }
            m_impl->chooseFilter(*pic, *p);
            m_impl->copy(pic->texture, *p, &src, color);
            return;
        }
    }
    TexCoords uv;
    if (q.sourceRotated) {
        // The upright picture's bottom-left sits at the stored block's top-left, and its
        // top edge runs down the block's right side.
        const float u0 = s.minX() / tw, u1 = (s.minX() + blockW) / tw;
        const float v0 = s.minY() / th, v1 = (s.minY() + blockH) / th;
        uv = {{u0, v0}, {u0, v1}, {u1, v1}, {u1, v0}};
    } else {
        const float u0 = s.minX() / tw, u1 = s.maxX() / tw;
        const float v0 = s.minY() / th, v1 = s.maxY() / th; // v0 is the top row
        uv = {{u0, v1}, {u1, v1}, {u1, v0}, {u0, v0}};
    }
    if (pic->filter != SDL_ScaleModeLinear) {
        SDL_RenderFlush(m_impl->r);
        SDL_SetTextureScaleMode(pic->texture, SDL_ScaleModeLinear);
        pic->filter = SDL_ScaleModeLinear;
    }
    m_impl->drawBox(pic->texture, m, box, uv, q.sourceRotated, color);
}

void SdlRenderer::drawTriangles(const TrianglesDraw& t) {
    if (!t.texture || t.texture->isPlaceholder() || t.indices.empty()) return;
    const TextureSlot::Entry* pic = m_impl->picture(*t.texture);
    if (!pic || !pic->texture || pic->width <= 0 || pic->height <= 0) return;
    const std::size_t count = std::min(t.positions.size(), t.texCoords.size()) / 2;
    const float tw = static_cast<float>(pic->width), th = static_cast<float>(pic->height);
    const SDL_Color color = vertexColor(t.color, t.opacity);
    std::vector<SDL_Vertex>& v = m_impl->meshVertices;
    std::vector<int>& indices = m_impl->meshIndices;
    v.resize(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = {m_impl->toPixel({t.positions[2 * i], t.positions[2 * i + 1]}),
                color,
                {t.texCoords[2 * i] / tw, t.texCoords[2 * i + 1] / th}};
    indices.clear();
    for (std::size_t i = 0; i + 2 < t.indices.size(); i += 3) {
        // A triangle that names a vertex the draw lacks is dropped, not read past the end.
        if (t.indices[i] >= count || t.indices[i + 1] >= count || t.indices[i + 2] >= count) continue;
        for (std::size_t k = 0; k < 3; ++k)
            indices.push_back(static_cast<int>(t.indices[i + k]));
    }
    if (indices.empty()) return;
    SDL_RenderGeometry(m_impl->r, pic->texture, v.data(), static_cast<int>(count), indices.data(),
                       static_cast<int>(indices.size()));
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
    Impl& m = *m_impl;
    while (!m.layers.empty())
        endLayer();
    // A page wider or taller than its place would spill into the bars: cover them again.
    const float w = static_cast<float>(m.outW), h = static_cast<float>(m.outH);
    const SDL_FRect bars[] = {{0, 0, m.page.x, h},
                              {m.page.x + m.page.w, 0, w - m.page.x - m.page.w, h},
                              {0, 0, w, m.page.y},
                              {0, m.page.y + m.page.h, w, h - m.page.y - m.page.h}};
    SDL_SetRenderDrawBlendMode(m.r, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(m.r, 0, 0, 0, 255);
    for (const SDL_FRect& bar : bars)
        if (bar.w >= 0.5f && bar.h >= 0.5f) SDL_RenderFillRectF(m.r, &bar);
    SDL_RenderFlush(m.r);
}

} // namespace eng
