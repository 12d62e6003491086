// Drawing one battle frame with the SDL software renderer, offscreen at 960 x 640: the engine's
// SdlRenderer walking the scene, against a bare SDL loop that blits the same quads (captured
// from one engine frame, sheet frames cut from their sheets) in the same order from the same
// pictures. Their ratio is the engine's drawing overhead. The scene is frozen: both draw the
// very same frame again. An ordinary frame of mission 6-6 and a heavy one; the two drawers'
// pictures are compared first, and the run fails when they differ.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <engine/image_info.h>
#include <engine/renderer.h>
#include <engine/texture.h>
#include <sdl_renderer.h>

#include "app/AppDelegate.h"
#include "battle_setup.h"

namespace {

constexpr int kWidth = 960;
constexpr int kHeight = 640;

// Keeps what the engine hands a renderer in one frame.
class RecordingRenderer final : public eng::Renderer {
public:
    void beginFrame(eng::Size frameSize) override {
        visible = frameSize;
        quads.clear();
        texts.clear();
    }
    void drawQuad(const eng::QuadDraw& quad) override { quads.push_back(quad); }
    void drawTriangles(const eng::TrianglesDraw&) override {} // the pack's skeletons draw no meshes
    void drawText(const eng::TextDraw& text) override { texts.push_back(text); }
    void drawShape(const eng::ShapeDraw&) override {} // only the hit-box overlay draws shapes; it is off
    void beginLayer(eng::LayerEffect, float) override { ++layers; }
    void endLayer() override {}
    void endFrame() override {}

    eng::Size visible;
    std::vector<eng::QuadDraw> quads;
    std::vector<eng::TextDraw> texts;
    int layers = 0;
};

// An offscreen software target and the battle drawn into it.
struct Offscreen {
    Offscreen() {
        surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_RGBA32);
        if (surface) sdl = SDL_CreateSoftwareRenderer(surface);
    }
    ~Offscreen() {
        if (sdl) SDL_DestroyRenderer(sdl);
        if (surface) SDL_FreeSurface(surface);
    }
    Offscreen(const Offscreen&) = delete;
    Offscreen& operator=(const Offscreen&) = delete;

    SDL_Surface* surface = nullptr;
    SDL_Renderer* sdl = nullptr;
};

// One blit of the bare loop, worked out once from a captured quad.
struct Blit {
    SDL_Texture* texture = nullptr;
    SDL_Rect src{};
    SDL_FRect dst{};
    double angle = 0;
    SDL_RendererFlip flip = SDL_FLIP_NONE;
    SDL_Color color{};
};

std::uint8_t toByte(float unit) {
    return static_cast<std::uint8_t>(std::lround(std::fmin(std::fmax(unit, 0.0f), 1.0f) * 255.0f));
}

// The box (0,0)-(w,h) under m, on the output (y down), as a rotated, possibly mirrored rect.
// right and down are the directions, per local unit, of the picture's rows and columns.
Blit placeBox(SDL_FPoint centre, SDL_FPoint right, SDL_FPoint down, float w, float h) {
    Blit b;
    const float rw = std::hypot(right.x, right.y) * w, dh = std::hypot(down.x, down.y) * h;
    const bool mirrored = right.x * down.y - right.y * down.x < 0;
    const SDL_FPoint along = mirrored ? SDL_FPoint{-right.x, -right.y} : right;
    b.angle = std::atan2(along.y, along.x) * 180.0 / std::numbers::pi;
    b.flip = mirrored ? SDL_FLIP_HORIZONTAL : SDL_FLIP_NONE;
    b.dst = {centre.x - rw / 2, centre.y - dh / 2, rw, dh};
    return b;
}

class BareLoop {
public:
    BareLoop(SDL_Renderer* r, const RecordingRenderer& frame) : m_r(r) {
        const float scale = static_cast<float>(kHeight) / frame.visible.height;
        auto toPixel = [&](eng::Vec2 p) { return SDL_FPoint{p.x * scale, kHeight - p.y * scale}; };
        for (const eng::QuadDraw& q : frame.quads) {
            if (!q.texture || q.texture->isPlaceholder() || q.size.width <= 0 || q.size.height <= 0) continue;
            SDL_Texture* t = picture(q.texture->path());
            if (!t) continue;
            const eng::Affine& m = q.toWorld;
            const SDL_FPoint ex{scale * m.a, -scale * m.b}, ey{scale * m.c, -scale * m.d};
            const SDL_FPoint centre = toPixel(m.apply({q.size.width / 2, q.size.height / 2}));
            const eng::Rect& s = q.source;
            // A turned frame is stored with the picture's up along the block's rows.
            Blit b = q.sourceRotated ? placeBox(centre, ey, ex, q.size.height, q.size.width)
                                     : placeBox(centre, ex, {-ey.x, -ey.y}, q.size.width, q.size.height);
            b.texture = t;
            b.src = {static_cast<int>(s.minX()), static_cast<int>(s.minY()),
                     static_cast<int>(q.sourceRotated ? s.size.height : s.size.width),
                     static_cast<int>(q.sourceRotated ? s.size.width : s.size.height)};
            b.color = {q.color.r, q.color.g, q.color.b, toByte(q.opacity)};
            m_blits.push_back(b);
        }
        // Text as the engine draws it: a white run (and its outline) rasterised once, tinted.
        for (const eng::TextDraw& t : frame.texts)
            addText(t, scale, toPixel);
    }
    ~BareLoop() {
        for (auto& [path, t] : m_pictures)
            if (t) SDL_DestroyTexture(t);
        for (SDL_Texture* t : m_texts)
            SDL_DestroyTexture(t);
        for (auto& [key, f] : m_fonts)
            TTF_CloseFont(f);
    }
    BareLoop(const BareLoop&) = delete;
    BareLoop& operator=(const BareLoop&) = delete;

    void draw() {
        SDL_SetRenderDrawColor(m_r, 0, 0, 0, 255);
        SDL_RenderClear(m_r);
        for (const Blit& b : m_blits) {
            SDL_SetTextureColorMod(b.texture, b.color.r, b.color.g, b.color.b);
            SDL_SetTextureAlphaMod(b.texture, b.color.a);
            SDL_RenderCopyExF(m_r, b.texture, b.src.w > 0 ? &b.src : nullptr, &b.dst, b.angle, nullptr,
                              b.flip);
        }
        SDL_RenderFlush(m_r);
    }
    std::size_t blits() const { return m_blits.size(); }
    std::size_t turned() const {
        std::size_t n = 0;
        for (const Blit& b : m_blits)
            n += b.angle != 0 ? 1 : 0;
        return n;
    }

private:
    SDL_Texture* picture(const std::string& path) {
        auto it = m_pictures.find(path);
        if (it != m_pictures.end()) return it->second;
        SDL_Texture* t = nullptr;
        if (SDL_Surface* s = IMG_Load(path.c_str())) {
            t = SDL_CreateTextureFromSurface(m_r, s);
            SDL_FreeSurface(s);
        }
        if (t) {
            SDL_SetTextureBlendMode(t, SDL_BLENDMODE_BLEND);
            SDL_SetTextureScaleMode(t, SDL_ScaleModeLinear);
        }
        m_pictures[path] = t;
        return t;
    }

    template <class ToPixel> void addText(const eng::TextDraw& t, float scale, ToPixel toPixel) {
        if (t.font.empty() || t.text.empty()) return;
        const eng::Affine& a = t.toWorld;
        const float worldScale = std::sqrt(std::fabs(a.a * a.d - a.b * a.c));
        const int pixels = std::max(1, static_cast<int>(std::lround(t.fontSize * scale * worldScale)));
        const int outline = t.outline && t.outlineWidth > 0 ? 1 : 0;
        const SDL_FPoint centre = toPixel(a.apply({t.size.width / 2, t.size.height / 2}));
        auto run = [&](int outlinePixels, eng::Node::Color c) {
            TTF_Font*& f = m_fonts[{t.font + ":" + std::to_string(outlinePixels), pixels}];
            if (!f) f = TTF_OpenFont(t.font.c_str(), pixels);
            if (!f) return;
            TTF_SetFontOutline(f, outlinePixels);
            SDL_Surface* s = TTF_RenderUTF8_Blended(f, t.text.c_str(), SDL_Color{255, 255, 255, 255});
            if (!s) return;
            SDL_Texture* tex = SDL_CreateTextureFromSurface(m_r, s);
            const float w = static_cast<float>(s->w), h = static_cast<float>(s->h);
            SDL_FreeSurface(s);
            if (!tex) return;
            SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
            m_texts.push_back(tex);
            Blit b;
            b.texture = tex;
            b.dst = {centre.x - w / 2, centre.y - h / 2, w, h};
            b.color = {c.r, c.g, c.b, toByte(t.opacity)};
            m_blits.push_back(b);
        };
        if (t.shadow) run(0, t.shadowColor);
        if (outline) run(std::max(1, static_cast<int>(std::lround(t.outlineWidth * scale))), t.outlineColor);
        run(0, t.color);
    }

    SDL_Renderer* m_r;
    std::map<std::string, SDL_Texture*> m_pictures;
    std::map<std::pair<std::string, int>, TTF_Font*> m_fonts;
    std::vector<SDL_Texture*> m_texts;
    std::vector<Blit> m_blits;
};

// At most this share of the output may differ between the engine and the bare loop, or the
// ratio compares different pictures.
constexpr double kMostDiffering = 0.03;

// The ordinary frame of mission 6-6, and a heavy one: ten times the enemies and the coins.
constexpr bench::Load kOrdinary{};
constexpr bench::Load kHeavy{10, 1000, 10};

bool g_pixelsDisagree = false; // some fixture drew different pictures: the run fails

// The loaded battle, the offscreen target and both drawers, at one load.
struct DrawFixture {
    explicit DrawFixture(bench::Load battleLoad) : engine(bench::engineOptions()), loadUsed(battleLoad) {
        bench::prepareEngine(engine);
        page = bench::startBattle(engine, 6, 6, 1);
        load = std::make_unique<bench::BattleLoad>(engine, *page, battleLoad);
        engine.director().draw(recorded);
        renderer = std::make_unique<eng::SdlRenderer>(target.sdl, target.surface->format->format);
        bare = std::make_unique<BareLoop>(target.sdl, recorded);
        // The two must draw the same picture, or the comparison says nothing.
        const std::string tag = battleLoad.enemyScale == 1 ? "" : "_heavy";
        engine.director().draw(*renderer);
        const std::vector<std::uint8_t> drawn = pixels(("engine" + tag).c_str());
        bare->draw();
        const std::vector<std::uint8_t> replayed = pixels(("bare" + tag).c_str());
        std::size_t differ = 0;
        for (std::size_t i = 0; i + 3 < drawn.size(); i += 4)
            for (std::size_t c = 0; c < 3; ++c)
                if (std::abs(drawn[i + c] - replayed[i + c]) > 8) {
                    ++differ;
                    break;
                }
        differingShare = static_cast<double>(differ) / (kWidth * kHeight);
        if (differingShare > kMostDiffering) {
            std::fprintf(stderr,
                         "sdl_draw_bench: the bare loop draws another picture than the engine: %.2f %% of "
                         "pixels differ (at most %.0f %%)\n",
                         100 * differingShare, 100 * kMostDiffering);
            g_pixelsDisagree = true;
        }
    }

    // The target's pixels, opaque; also written to $BRAWLER_BENCH_PNG_DIR/NAME.png when set.
    std::vector<std::uint8_t> pixels(const char* name) const {
        std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kWidth) * kHeight * 4);
        SDL_RenderReadPixels(target.sdl, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), kWidth * 4);
        for (std::size_t i = 3; i < rgba.size(); i += 4)
            rgba[i] = 255;
        if (const char* dir = std::getenv("BRAWLER_BENCH_PNG_DIR"))
            eng::writePng(std::string(dir) + "/" + name + ".png", kWidth, kHeight, rgba.data());
        return rgba;
    }

    eng::Engine engine;
    bench::Load loadUsed;
    NewGamePage* page = nullptr;
    std::unique_ptr<bench::BattleLoad> load;
    RecordingRenderer recorded;
    Offscreen target;
    std::unique_ptr<eng::SdlRenderer> renderer;
    std::unique_ptr<BareLoop> bare;
    double differingShare = 0; // of the output's pixels, between engine and bare loop
};

// Made on first use, one engine at a time, gone before SDL shuts down.
std::unique_ptr<DrawFixture> g_fixture;

DrawFixture& fixture(bench::Load load) {
    if (!g_fixture || g_fixture->loadUsed.enemyScale != load.enemyScale ||
        g_fixture->loadUsed.coins != load.coins || g_fixture->loadUsed.shots != load.shots) {
        g_fixture.reset();
        g_fixture = std::make_unique<DrawFixture>(load);
    }
    return *g_fixture;
}

void drawEngine(benchmark::State& state, bench::Load load) {
    DrawFixture& f = fixture(load);
    if (f.differingShare > kMostDiffering) state.SkipWithError("the bare loop draws another picture");
    f.engine.director().draw(*f.renderer); // pictures uploaded before the clock starts
    for (auto _ : state)
        f.engine.director().draw(*f.renderer);
    state.counters["quads"] = static_cast<double>(f.recorded.quads.size());
    state.counters["texts"] = static_cast<double>(f.recorded.texts.size());
}

// Engine over bare loop, each round one frame of each back to back, median of the rounds: a
// slow spell of a shared machine falls on both sides of every ratio.
double pairedRatio(DrawFixture& f, int rounds) {
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        const auto t0 = std::chrono::steady_clock::now();
        f.engine.director().draw(*f.renderer);
        const auto t1 = std::chrono::steady_clock::now();
        f.bare->draw();
        const auto t2 = std::chrono::steady_clock::now();
        ratios.push_back(std::chrono::duration<double>(t1 - t0).count() /
                         std::chrono::duration<double>(t2 - t1).count());
    }
    std::nth_element(ratios.begin(), ratios.begin() + rounds / 2, ratios.end());
    return ratios[static_cast<std::size_t>(rounds / 2)];
}

void drawBare(benchmark::State& state, bench::Load load) {
    DrawFixture& f = fixture(load);
    if (f.differingShare > kMostDiffering) state.SkipWithError("the bare loop draws another picture");
    f.bare->draw();
    for (auto _ : state)
        f.bare->draw();
    state.counters["blits"] = static_cast<double>(f.bare->blits());
    state.counters["turned"] = static_cast<double>(f.bare->turned());
    state.counters["differ%"] = 100 * f.differingShare;
    state.counters["paired"] = pairedRatio(f, 15);
}

void BM_DrawBattleEngine(benchmark::State& state) {
    drawEngine(state, kOrdinary);
}
BENCHMARK(BM_DrawBattleEngine)->Unit(benchmark::kMicrosecond);

void BM_DrawBattleBareSdl(benchmark::State& state) {
    drawBare(state, kOrdinary);
}
BENCHMARK(BM_DrawBattleBareSdl)->Unit(benchmark::kMicrosecond);

void BM_DrawHeavyBattleEngine(benchmark::State& state) {
    drawEngine(state, kHeavy);
}
BENCHMARK(BM_DrawHeavyBattleEngine)->Unit(benchmark::kMicrosecond);

void BM_DrawHeavyBattleBareSdl(benchmark::State& state) {
    drawBare(state, kHeavy);
}
BENCHMARK(BM_DrawHeavyBattleBareSdl)->Unit(benchmark::kMicrosecond);

// The whole way to the first picture: launch to the title page, one frame, and drawing it
// with a new renderer, which uploads every picture it shows.
void BM_LaunchToFirstDrawnFrame(benchmark::State& state) {
    g_fixture.reset(); // one engine at a time
    Offscreen target;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        {
            eng::Engine engine(bench::engineOptions());
            engine.files().setRoot(bench::resRoot());
            nativeEntry().applicationDidFinishLaunching();
            engine.stepFrame();
            eng::SdlRenderer renderer(target.sdl, target.surface->format->format);
            engine.director().draw(renderer);
            state.SetIterationTime(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        }
    }
}
BENCHMARK(BM_LaunchToFirstDrawnFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    // No display needed: the dummy video driver, and drawing goes to a surface anyway.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
        std::fprintf(stderr, "sdl_draw_bench: SDL cannot start: %s\n", SDL_GetError());
        return 1;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_fixture.reset();
    IMG_Quit();
    TTF_Quit();
    SDL_Quit();
    return g_pixelsDisagree ? 1 : 0;
}
