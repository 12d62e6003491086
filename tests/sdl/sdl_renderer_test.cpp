// Every way a quad reaches the SDL renderer (upright, scaled, turned, mirrored, stored turned in
// its sheet, skewed, and their mixtures) drawn and checked pixel by pixel against a reference
// that maps each output pixel back to the sheet by hand. In the software renderer always; in
// OpenGL when a display is there (the window's usual renderer).
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/image_info.h"
#include "engine/renderer.h"
#include "engine/texture.h"
#include "sdl_renderer.h"

namespace {

namespace fs = std::filesystem;

constexpr int kOutW = 200, kOutH = 150;
constexpr float kScale = 2; // output pixels per point: the visible area is 100 x 75 points
constexpr int kSheetW = 24, kSheetH = 20;
constexpr int kPicW = 12, kPicH = 8; // the upright picture, in texels and in points
constexpr int kBlockX = 3, kBlockY = 5;

struct Rgb {
    int r = 0, g = 0, b = 0;
    bool operator==(const Rgb&) const = default;
};

constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kBorder{255, 0, 255};

// The upright picture: a quadrant of its own colour each, so any wrong turn or mirror shows.
Rgb pictureAt(int x, int yFromTop) {
    const bool right = x >= kPicW / 2, bottom = yFromTop >= kPicH / 2;
    if (!bottom) return right ? Rgb{0, 255, 0} : Rgb{255, 0, 0};
    return right ? Rgb{255, 255, 255} : Rgb{0, 0, 255};
}

// A sheet texel: the picture at (kBlockX, kBlockY), upright or stored turned a quarter
// clockwise (its bottom-left at the block's top-left), on a border colour.
Rgb sheetAt(int x, int y, bool rotated) {
    const int bx = x - kBlockX, by = y - kBlockY;
    const int bw = rotated ? kPicH : kPicW, bh = rotated ? kPicW : kPicH;
    if (bx < 0 || by < 0 || bx >= bw || by >= bh) return kBorder;
    return rotated ? pictureAt(by, kPicH - 1 - bx) : pictureAt(bx, by);
}

struct QuadCase {
    const char* name;
    float degrees;         // clockwise, as nodes turn
    float sx, sy;          // negative: mirrored
    float shear;           // x += shear * y before turning: not a rectangle any more
    bool rotated;          // stored turned in the sheet
    float sourceShift = 0; // a source rectangle off whole texels
};

const QuadCase kCases[] = {
    {"upright", 0, 1, 1, 0, false},
    {"scaled", 0, 2, 2, 0, false},
    {"scaledUneven", 0, 2.5f, 1.5f, 0, false},
    {"turned30", 30, 2, 2, 0, false},
    {"turned90", 90, 2, 2, 0, false},
    {"turned180", 180, 2, 2, 0, false},
    {"mirroredX", 0, -2, 2, 0, false},
    {"mirroredY", 0, 2, -2, 0, false},
    {"mirroredBoth", 0, -2, -2, 0, false},
    {"mirroredTurned45", 45, -2, 2, 0, false},
    {"sheetRotated", 0, 2, 2, 0, true},
    {"sheetRotatedUnscaled", 0, 1, 1, 0, true},
    {"sheetRotatedMirroredX", 0, -2, 2, 0, true},
    {"sheetRotatedMirroredY", 0, 2, -2, 0, true},
    {"sheetRotatedTurned30", 30, 2, 2, 0, true},
    {"sheetRotatedTurned90", 90, 2, 2, 0, true},
    {"sheetRotatedMirroredTurned30", 30, -2, 2, 0, true},
    {"sheetRotatedMirroredScaledTurned60", 60, -2.5f, 1.5f, 0, true},
    {"skewed", 20, 2, 2, 0.4f, false},
    {"sheetRotatedMirroredSkewed", 20, -2, 2, 0.4f, true},
    {"offTexels", 0, 2, 2, 0, false, 0.5f},
    {"sheetRotatedMirroredOffTexels", 0, -2, 2, 0, true, 0.5f},
};

const QuadCase& caseNamed(std::string_view name) {
    for (const QuadCase& c : kCases)
        if (name == c.name) return c;
    ADD_FAILURE() << "no case " << name;
    return kCases[0];
}

// The quad's local box (0,0)-(kPicW,kPicH) scaled, skewed and turned about its middle, which
// sits in the middle of the visible area (world points, y up).
eng::Affine toWorldOf(const QuadCase& c) {
    const float t = c.degrees * 3.14159265358979f / 180;
    const float cs = std::cos(t), sn = std::sin(t);
    const eng::Affine centre{1, 0, 0, 1, -kPicW / 2.0f, -kPicH / 2.0f};
    const eng::Affine scale{c.sx, 0, 0, c.sy, 0, 0};
    const eng::Affine shear{1, 0, c.shear, 1, 0, 0};
    const eng::Affine turn{cs, -sn, sn, cs, 50, 37.5f}; // clockwise with y up
    return turn * shear * scale * centre;
}

eng::QuadDraw quadOf(const QuadCase& c, const eng::Texture& sheet) {
    eng::QuadDraw q;
    q.texture = &sheet;
    q.source = {kBlockX + c.sourceShift, kBlockY, kPicW, kPicH};
    q.sourceRotated = c.rotated;
    q.toWorld = toWorldOf(c);
    q.size = {kPicW, kPicH};
    return q;
}

// What the output pixel's point shows, found backwards: output → world → local box →
// upright picture → sheet texel. An independent path from the renderer's.
struct Reference {
    explicit Reference(const QuadCase& c) : quad(c), toLocal(toWorldOf(c).inverse()) {}

    // The sheet texel under output point (px, py), or nothing outside the box.
    bool texel(float px, float py, int& tx, int& ty) const {
        const eng::Vec2 local = toLocal.apply({px / kScale, (kOutH - py) / kScale});
        if (local.x < 0 || local.y < 0 || local.x >= kPicW || local.y >= kPicH) return false;
        const float fromTop = kPicH - local.y; // the quad's top edge is the picture's first row
        const float u = quad.rotated ? kPicH - fromTop : local.x;
        const float v = quad.rotated ? local.x : fromTop;
        tx = static_cast<int>(std::floor(kBlockX + quad.sourceShift + u));
        ty = static_cast<int>(std::floor(kBlockY + v));
        return true;
    }
    Rgb at(float px, float py) const {
        int tx = 0, ty = 0;
        return texel(px, py, tx, ty) ? sheetAt(tx, ty, quad.rotated) : kBlack;
    }
    // Far enough from every edge of colour, on the output and in the sheet, that filters and
    // rasterisers cannot disagree about it.
    bool sure(int x, int y) const {
        const float cx = x + 0.5f, cy = y + 0.5f;
        const Rgb centre = at(cx, cy);
        for (float dx : {-1.0f, 0.0f, 1.0f})
            for (float dy : {-1.0f, 0.0f, 1.0f})
                if (!(at(cx + dx, cy + dy) == centre)) return false;
        int tx = 0, ty = 0;
        if (!texel(cx, cy, tx, ty)) return true;
        for (int dx : {-1, 0, 1})
            for (int dy : {-1, 0, 1})
                if (!(sheetAt(tx + dx, ty + dy, quad.rotated) == centre)) return false;
        return true;
    }

    QuadCase quad;
    eng::Affine toLocal;
};

std::vector<Rgb> readOutput(SDL_Renderer* r) {
    std::vector<std::uint8_t> rgba(static_cast<std::size_t>(kOutW) * kOutH * 4);
    std::vector<Rgb> out;
    if (SDL_RenderReadPixels(r, nullptr, SDL_PIXELFORMAT_RGBA32, rgba.data(), kOutW * 4) != 0) return out;
    for (std::size_t i = 0; i < rgba.size(); i += 4)
        out.push_back({rgba[i], rgba[i + 1], rgba[i + 2]});
    return out;
}

class SdlRendererQuadTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_dir = fs::temp_directory_path() / ("sdl_renderer_" + std::to_string(getpid()) + "_" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        for (bool rotated : {false, true}) {
            std::vector<std::uint8_t> rgba;
            for (int y = 0; y < kSheetH; ++y)
                for (int x = 0; x < kSheetW; ++x) {
                    const Rgb c = sheetAt(x, y, rotated);
                    rgba.insert(rgba.end(), {static_cast<std::uint8_t>(c.r), static_cast<std::uint8_t>(c.g),
                                             static_cast<std::uint8_t>(c.b), 255});
                }
            const fs::path file = m_dir / (rotated ? "turned.png" : "upright.png");
            ASSERT_TRUE(eng::writePng(file.string(), kSheetW, kSheetH, rgba.data()));
            m_sheets.push_back(std::make_unique<eng::Texture>(file.filename().string(), file.string(),
                                                              eng::Size{kSheetW, kSheetH}));
        }
    }
    void TearDown() override {
        m_sheets.clear();
        fs::remove_all(m_dir);
    }

    // Draws the case alone in a fresh frame and compares its pixels with the reference.
    void checkCase(eng::SdlRenderer& renderer, SDL_Renderer* sdl, const QuadCase& c) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(m_sheets[c.rotated ? 1 : 0]);
        renderer.beginFrame({kOutW / kScale, kOutH / kScale});
        renderer.drawQuad(quadOf(c, *m_sheets[c.rotated ? 1 : 0]));
        renderer.endFrame();
        const std::vector<Rgb> drawn = readOutput(sdl);
        ASSERT_EQ(drawn.size(), static_cast<std::size_t>(kOutW) * kOutH) << SDL_GetError();
        const Reference ref(c);
        int sure = 0, covered = 0, wrong = 0;
        for (int y = 0; y < kOutH; ++y)
            for (int x = 0; x < kOutW; ++x) {
                if (!ref.sure(x, y)) continue;
                const Rgb want = ref.at(x + 0.5f, y + 0.5f),
                          got = drawn[static_cast<std::size_t>(y * kOutW + x)];
                ++sure;
                covered += want == kBlack ? 0 : 1;
                if (std::abs(want.r - got.r) > 48 || std::abs(want.g - got.g) > 48 ||
                    std::abs(want.b - got.b) > 48)
                    ++wrong;
            }
        // The smallest case covers 24 x 16 pixels, most of them away from any edge.
        EXPECT_GT(covered, 100);
        EXPECT_LE(wrong, sure / 200) << wrong << " of " << sure << " pixels away from edges differ";
    }

    void checkEveryCase(SDL_Renderer* sdl, std::uint32_t outputFormat) {
        eng::SdlRenderer renderer(sdl, outputFormat);
        for (const QuadCase& c : kCases)
            checkCase(renderer, sdl, c);
    }

    fs::path m_dir;
    std::vector<std::unique_ptr<eng::Texture>> m_sheets; // upright, turned
};

TEST_F(SdlRendererQuadTest, SoftwareDrawsEveryQuadAsTheReference) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL cannot start: " << SDL_GetError();
    // Both byte orders of output: the pictures follow whichever the renderer draws into.
    for (Uint32 format : {SDL_PIXELFORMAT_RGBA32, SDL_PIXELFORMAT_ARGB8888}) {
        SCOPED_TRACE(SDL_GetPixelFormatName(format));
        SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kOutW, kOutH, 32, format);
        ASSERT_NE(surface, nullptr) << SDL_GetError();
        SDL_Renderer* sdl = SDL_CreateSoftwareRenderer(surface);
        ASSERT_NE(sdl, nullptr) << SDL_GetError();
        checkEveryCase(sdl, format);
        SDL_DestroyRenderer(sdl);
        SDL_FreeSurface(surface);
    }
    SDL_Quit();
}

// A picture's textures (plain and mirrored) belong to each renderer that drew it: either may
// go first, and the other draws on. Under the sanitizers a texture freed twice fails here.
TEST_F(SdlRendererQuadTest, PicturesAndRenderersEndInEitherOrder) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL cannot start: " << SDL_GetError();
    SDL_Surface* surfaces[2] = {SDL_CreateRGBSurfaceWithFormat(0, kOutW, kOutH, 32, SDL_PIXELFORMAT_RGBA32),
                                SDL_CreateRGBSurfaceWithFormat(0, kOutW, kOutH, 32, SDL_PIXELFORMAT_RGBA32)};
    ASSERT_TRUE(surfaces[0] && surfaces[1]) << SDL_GetError();
    SDL_Renderer* sdl[2] = {SDL_CreateSoftwareRenderer(surfaces[0]), SDL_CreateSoftwareRenderer(surfaces[1])};
    ASSERT_TRUE(sdl[0] && sdl[1]) << SDL_GetError();
    const QuadCase& plain = caseNamed("scaled");
    const QuadCase& mirrored = caseNamed("mirroredX");
    const QuadCase& turnedFrame = caseNamed("sheetRotatedMirroredX");
    {
        auto first = std::make_unique<eng::SdlRenderer>(sdl[0], SDL_PIXELFORMAT_RGBA32);
        eng::SdlRenderer second(sdl[1], SDL_PIXELFORMAT_RGBA32);
        for (const QuadCase* c : {&plain, &mirrored}) {
            checkCase(*first, sdl[0], *c);
            checkCase(second, sdl[1], *c);
        }
        first.reset(); // the renderer before the picture
        checkCase(second, sdl[1], mirrored);
        m_sheets[0].reset(); // the picture before the renderer
        checkCase(second, sdl[1], turnedFrame);
    }
    for (int i = 0; i < 2; ++i) {
        SDL_DestroyRenderer(sdl[i]);
        SDL_FreeSurface(surfaces[i]);
    }
    SDL_Quit();
}

// Needs a display (CTest runs it under Xvfb when it can) and an OpenGL renderer; skipped without.
TEST_F(SdlRendererQuadTest, OpenGlDrawsEveryQuadAsTheReference) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_Init(SDL_INIT_VIDEO) != 0) GTEST_SKIP() << "SDL cannot start: " << SDL_GetError();
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_Window* window = SDL_CreateWindow("quads", 0, 0, kOutW, kOutH, SDL_WINDOW_OPENGL);
    SDL_Renderer* sdl = window ? SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED) : nullptr;
    SDL_RendererInfo info{};
    if (!sdl || SDL_GetRendererInfo(sdl, &info) != 0 || std::string(info.name) != "opengl") {
        if (sdl) SDL_DestroyRenderer(sdl);
        if (window) SDL_DestroyWindow(window);
        SDL_Quit();
        GTEST_SKIP() << "no OpenGL renderer: " << SDL_GetError();
    }
    checkEveryCase(sdl, 0);
    SDL_DestroyRenderer(sdl);
    SDL_DestroyWindow(window);
    SDL_Quit();
}

} // namespace
