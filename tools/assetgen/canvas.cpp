/*
 * Draws anti-aliased shapes and text into an RGBA byte buffer and packs finished frames into a PNG
 * sheet with a matching frame list. The shape, text and blit calls all end in blend, which clips
 * to the canvas and composes straight-alpha colour, so later calls paint over earlier ones; set
 * and put bypass it and overwrite. Text first becomes a coverage mask in layoutText, which
 * measureText shares, so measured and drawn sizes agree. writeSheet gives each frame its own
 * canvas, copies it into the texture, saves that and then writes the list.
 */
#include "canvas.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

#include <ft2build.h>
#include FT_FREETYPE_H

#include <engine/image_info.h>
#include <engine/plist.h>

namespace fs = std::filesystem;

namespace {

float clamp01(float v) {
    return v < 0 ? 0 : (v > 1 ? 1 : v);
}

// Bytes promote to int before the subtraction, so a falling channel works too: 200 to 100 at t =
// 0.25 gives 175. t must stay within 0 to 1, or the result may not fit a byte.
std::uint8_t lerp8(std::uint8_t a, std::uint8_t b, float t) {
    return static_cast<std::uint8_t>(std::lround(a + (b - a) * t));
}

Rgba lerpRgba(Rgba a, Rgba b, float t) {
    return {lerp8(a.r, b.r, t), lerp8(a.g, b.g, t), lerp8(a.b, b.b, t), lerp8(a.a, b.a, t)};
}

// One face per thread for the whole run: loading it per call would dominate the time of small
// captions, and a face is not safe to share between threads.
class Font {
public:
    // Built on a thread's first request and destroyed when that thread ends. The returned face
    // carries the last pixel size set on it, so a caller sets the size before loading glyphs.
    static Font& get() {
        static thread_local Font font;
        return font;
    }
    FT_Face face() const { return m_face; }
    // The face goes first: closing the library also frees the faces it owns, which would leave
    // m_face dangling.
    ~Font() {
        if (m_face) FT_Done_Face(m_face);
        if (m_library) FT_Done_FreeType(m_library);
    }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    // A failure leaves m_face null rather than throwing, and layoutText then returns an empty
    // mask, so captions vanish while the other shapes still draw. The failed object stays in place
    // for its thread, so the message appears once per thread, not once per caption.
    Font() {
        if (FT_Init_FreeType(&m_library) != 0) {
            m_library = nullptr;
            std::fprintf(stderr, "assetgen: FreeType does not start\n");
            return;
        }
        if (FT_New_Face(m_library, packFontPath(), 0, &m_face) != 0) {
            m_face = nullptr;
            std::fprintf(stderr, "assetgen: cannot read the font %s (install fonts-dejavu-core)\n",
                         packFontPath());
        }
    }
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
};

// Turns UTF-8 into code points without ever failing: a malformed byte becomes U+FFFD and decoding
// resumes at the next byte.
std::vector<char32_t> decodeUtf8(std::string_view s) {
    std::vector<char32_t> out;
    std::size_t i = 0;
    while (i < s.size()) {
        auto b = static_cast<unsigned char>(s[i]);
        // The lead byte's high bits give the number of continuation bytes, and -1 marks a byte
        // that cannot start a sequence. For C3 A9 the lead has one extra byte and contributes 3;
        // the next byte makes it (3 << 6) | 0x29 = 0xE9.
        int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
        char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1f) : extra == 2 ? (b & 0x0f) : (b & 0x07);
        // A sequence cut off by the end of the string is rejected here, before the loop can read
        // past it.
        bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
        for (int k = 1; ok && k <= extra; ++k) {
            auto c = static_cast<unsigned char>(s[i + static_cast<std::size_t>(k)]);
            ok = (c >> 6) == 2;
            cp = (cp << 6) | (c & 0x3f);
        }
        out.push_back(ok ? cp : U'\uFFFD');
        // A bad sequence skips one byte only, so a valid character straight after a stray lead
        // byte is still found.
        i += ok ? static_cast<std::size_t>(extra) + 1 : 1;
    }
    return out;
}

// Coverage of the inked pixels of a string, tight around the ink.
struct Mask {
    // Rows are stored top to bottom with no padding, one byte per pixel from 0 to 255. A width of
    // 0 means there is nothing to draw.
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> cover;
};

// Works in two passes: render the glyphs along a baseline while noting where each lands, then size
// the mask to their common box and merge them in. The box is known only after the last glyph,
// hence the intermediate list.
Mask layoutText(std::string_view utf8, int pixelSize) {
    Mask mask;
    FT_Face face = Font::get().face();
    if (!face || pixelSize <= 0) return mask;
    FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize));

    struct Placed {
        // left and top are relative to the start of the baseline with y growing downwards, so top
        // is negative for ink above the baseline.
        int left, top, width, height, pitch;
        std::vector<std::uint8_t> bits;
    };
    std::vector<Placed> glyphs;
    long pen = 0; // 26.6 fixed point along the baseline
    FT_UInt previous = 0;
    for (char32_t cp : decodeUtf8(utf8)) {
        FT_UInt index = FT_Get_Char_Index(face, cp);
        // Index 0 is the font's missing glyph and also stands for "no previous glyph", so neither
        // takes part in kerning.
        if (previous && index && FT_HAS_KERNING(face)) {
            FT_Vector k;
            if (FT_Get_Kerning(face, previous, index, FT_KERNING_DEFAULT, &k) == 0) pen += k.x;
        }
        // The face has a single glyph slot that the next load overwrites, which is why the bitmap
        // is copied into Placed and not referenced.
        if (FT_Load_Glyph(face, index, FT_LOAD_RENDER) != 0) continue;
        const FT_GlyphSlot g = face->glyph;
        const FT_Bitmap& bm = g->bitmap;
        // A space has no bitmap, so it adds no entry here but still moves the pen below.
        if (bm.width > 0 && bm.rows > 0 && bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // The shift drops the pen's 6 fraction bits: a pen of 100 is 1.56 pixels and places
            // the glyph at pixel 1. The pen itself keeps the fraction, so rounding does not build
            // up along the string.
            Placed p{static_cast<int>(pen >> 6) + g->bitmap_left,
                     -g->bitmap_top,
                     static_cast<int>(bm.width),
                     static_cast<int>(bm.rows),
                     static_cast<int>(bm.width),
                     {}};
            p.bits.resize(static_cast<std::size_t>(p.width) * static_cast<std::size_t>(p.height));
            // FreeType's rows may be padded, so they are read by its pitch and stored tightly by
            // width.
            for (int y = 0; y < p.height; ++y)
                std::copy_n(bm.buffer + static_cast<std::ptrdiff_t>(y) * bm.pitch, p.width,
                            p.bits.begin() + static_cast<std::ptrdiff_t>(y) * p.width);
            glyphs.push_back(std::move(p));
        }
        pen += g->advance.x;
        previous = index;
    }
    // An empty string or one made of spaces ends here, which also protects the glyphs[0] read
    // below.
    if (glyphs.empty()) return mask;
    int x0 = glyphs[0].left, y0 = glyphs[0].top, x1 = x0, y1 = y0;
    for (const Placed& p : glyphs) {
        x0 = std::min(x0, p.left);
        y0 = std::min(y0, p.top);
        x1 = std::max(x1, p.left + p.width);
        y1 = std::max(y1, p.top + p.height);
    }
    mask.width = x1 - x0;
    mask.height = y1 - y0;
    mask.cover.assign(static_cast<std::size_t>(mask.width) * static_cast<std::size_t>(mask.height), 0);
    for (const Placed& p : glyphs)
        for (int y = 0; y < p.height; ++y) {
            // Subtracting x0 and y0 moves the box's corner to the mask's origin. Where
            // neighbouring glyphs overlap, the larger coverage wins, so one glyph's blank margin
            // cannot erase another's ink.
            std::uint8_t* row =
                &mask.cover[static_cast<std::size_t>(p.top - y0 + y) * mask.width + (p.left - x0)];
            const std::uint8_t* src = &p.bits[static_cast<std::size_t>(y) * p.width];
            for (int x = 0; x < p.width; ++x)
                row[x] = std::max(row[x], src[x]);
        }
    return mask;
}

// Grows a mask by a disc of radius r: the outline is the dilated ink drawn under the ink.
Mask dilate(const Mask& m, int r) {
    Mask out;
    // The result gains r pixels on each side, so ink at (x, y) in the source sits at (x + r, y +
    // r) here. Callers must shift by -r to line the two up.
    out.width = m.width + 2 * r;
    out.height = m.height + 2 * r;
    out.cover.assign(static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height), 0);
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx) {
            // Adding r to the squared radius approximates a radius of r + 0.5 and gives a rounder
            // small disc. With r = 1 the limit is 2, so diagonals stay; with r = 2 it is 6, which
            // keeps (2, 1) at 5 and drops (2, 2) at 8.
            if (dx * dx + dy * dy > r * r + r) continue;
            for (int y = 0; y < m.height; ++y) {
                const std::uint8_t* src = &m.cover[static_cast<std::size_t>(y) * m.width];
                std::uint8_t* dst = &out.cover[static_cast<std::size_t>(y + r + dy) * out.width + (r + dx)];
                for (int x = 0; x < m.width; ++x)
                    dst[x] = std::max(dst[x], src[x]);
            }
        }
    return out;
}

} // namespace

Canvas::Canvas(int width, int height, Rgba fill)
    : m_width(std::max(0, width)), m_height(std::max(0, height)) {
    // Negative sizes were already raised to 0, so an unusable size gives an empty buffer on which
    // drawing calls do nothing.
    m_pixels.resize(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height) * 4);
    for (std::size_t i = 0; i < m_pixels.size(); i += 4) {
        m_pixels[i] = fill.r;
        m_pixels[i + 1] = fill.g;
        m_pixels[i + 2] = fill.b;
        m_pixels[i + 3] = fill.a;
    }
}

// Reading outside the canvas gives transparent black, so callers may sample past an edge without
// testing first.
Rgba Canvas::at(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return {0, 0, 0, 0};
    const std::uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

void Canvas::set(int x, int y, Rgba c) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
    std::uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
    p[0] = c.r;
    p[1] = c.g;
    p[2] = c.b;
    p[3] = c.a;
}

// Straight-alpha "over"; kept in this file so the shape loops inline it.
void Canvas::blend(int x, int y, Rgba c, float coverage) {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height || coverage <= 0 || c.a == 0) return;
    std::uint8_t* p = &m_pixels[(static_cast<std::size_t>(y) * m_width + x) * 4];
    // Source alpha and edge coverage multiply into one opacity. Once it reaches 1, the old pixel
    // cannot show through and is simply replaced.
    const float sa = c.a / 255.0f * std::min(coverage, 1.0f);
    if (sa >= 1.0f) {
        p[0] = c.r;
        p[1] = c.g;
        p[2] = c.b;
        p[3] = 255;
        return;
    }
    // Dividing by the combined alpha keeps colour unpremultiplied. Opaque red at half coverage
    // over an empty pixel gives sa = 0.5 and da = 0, so red stays 255 and alpha becomes 128, with
    // no dark fringe from the empty pixel's black.
    const float da = p[3] / 255.0f * (1 - sa);
    const float oa = sa + da;
    if (oa <= 0) return;
    p[0] = static_cast<std::uint8_t>((c.r * sa + p[0] * da) / oa + 0.5f);
    p[1] = static_cast<std::uint8_t>((c.g * sa + p[1] * da) / oa + 0.5f);
    p[2] = static_cast<std::uint8_t>((c.b * sa + p[2] * da) / oa + 0.5f);
    p[3] = static_cast<std::uint8_t>(oa * 255 + 0.5f);
}

void Canvas::fillRect(int x, int y, int w, int h, Rgba c) {
    fillGradient(x, y, w, h, c, c);
}

void Canvas::frameRect(int x, int y, int w, int h, int thickness, Rgba c) {
    // Thickness stops at half the shorter side, rounded up, so the frame can close completely but
    // not spill out. With h = 5 and t = 3 the side strips get height -1, which fillRoundRect
    // ignores.
    const int t = std::max(0, std::min({thickness, w / 2 + w % 2, h / 2 + h % 2}));
    if (t == 0) return;
    fillRect(x, y, w, t, c);
    fillRect(x, y + h - t, w, t, c);
    // The sides run between the top and bottom bands, so a translucent colour is not blended twice
    // at the corners.
    fillRect(x, y + t, t, h - 2 * t, c);
    fillRect(x + w - t, y + t, t, h - 2 * t, c);
}

void Canvas::fillGradient(int x, int y, int w, int h, Rgba top, Rgba bottom) {
    fillRoundRect(x, y, w, h, 0, top, bottom);
}

void Canvas::fillRoundRect(int x, int y, int w, int h, int radius, Rgba top, Rgba bottom) {
    if (w <= 0 || h <= 0) return;
    // A radius beyond half the shorter side would make opposite corners overlap, so it is cut to
    // that.
    const int r = std::clamp(radius, 0, std::min(w, h) / 2);
    const int ya = std::max(y, 0), yb = std::min(y + h, m_height);
    const int xa = std::max(x, 0), xb = std::min(x + w, m_width);
    for (int py = ya; py < yb; ++py) {
        // The gradient is measured from the rectangle's own top, not the clipped one, so a shape
        // hanging off the canvas keeps its shading. A single row takes top, which also avoids
        // dividing by zero.
        const Rgba c =
            h > 1 ? lerpRgba(top, bottom, static_cast<float>(py - y) / static_cast<float>(h - 1)) : top;
        // Distance into a corner's circle, if this row has corners at all.
        const float fy = static_cast<float>(py) + 0.5f;
        // cy is the nearest height at which a corner circle is centred, or fy itself between the
        // corners. With y = 0, h = 20 and r = 6, row 2 measures from 6, while row 10 needs no
        // corner test and is fully covered.
        const float cy = fy < static_cast<float>(y + r)       ? static_cast<float>(y + r)
                         : fy > static_cast<float>(y + h - r) ? static_cast<float>(y + h - r)
                                                              : fy;
        for (int px = xa; px < xb; ++px) {
            float cover = 1;
            if (r > 0 && cy != fy) {
                const float fx = static_cast<float>(px) + 0.5f;
                const float cx = fx < static_cast<float>(x + r)       ? static_cast<float>(x + r)
                                 : fx > static_cast<float>(x + w - r) ? static_cast<float>(x + w - r)
                                                                      : fx;
                // Coverage falls from 1 to 0 over the one pixel centred on the arc. Columns
                // between the corners keep full coverage.
                if (cx != fx) cover = clamp01(static_cast<float>(r) - std::hypot(fx - cx, fy - cy) + 0.5f);
            }
            blend(px, py, c, cover);
        }
    }
}

void Canvas::fillCircle(int cx, int cy, int radius, Rgba c) {
    if (radius <= 0) return;
    const int ya = std::max(cy - radius - 1, 0), yb = std::min(cy + radius + 1, m_height);
    const int xa = std::max(cx - radius - 1, 0), xb = std::min(cx + radius + 1, m_width);
    const float r = static_cast<float>(radius);
    for (int y = ya; y < yb; ++y) {
        const float dy = static_cast<float>(y) + 0.5f - static_cast<float>(cy);
        for (int x = xa; x < xb; ++x) {
            const float dx = static_cast<float>(x) + 0.5f - static_cast<float>(cx);
            const float d2 = dx * dx + dy * dy;
            // Comparing squared distances saves the square root except in the one-pixel edge band.
            // For radius 1, each of the four central pixels has d2 = 0.5, which lies in the band
            // and gives 1 - 0.707 + 0.5 = 0.79.
            if (d2 <= (r - 0.5f) * (r - 0.5f))
                blend(x, y, c, 1);
            else if (d2 < (r + 0.5f) * (r + 0.5f))
                blend(x, y, c, r - std::sqrt(d2) + 0.5f);
        }
    }
}

void Canvas::line(int x0, int y0, int x1, int y1, int thickness, Rgba c) {
    if (thickness <= 0) return;
    const float half = static_cast<float>(thickness) / 2;
    const float ax = static_cast<float>(x0) + 0.5f, ay = static_cast<float>(y0) + 0.5f;
    const float bx = static_cast<float>(x1) + 0.5f, by = static_cast<float>(y1) + 0.5f;
    const float ex = bx - ax, ey = by - ay;
    const float len2 = ex * ex + ey * ey;
    const int pad = thickness / 2 + 2;
    const int ya = std::max(std::min(y0, y1) - pad, 0), yb = std::min(std::max(y0, y1) + pad + 1, m_height);
    const int xa = std::max(std::min(x0, x1) - pad, 0), xb = std::min(std::max(x0, x1) + pad + 1, m_width);
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) {
            const float px = static_cast<float>(x) + 0.5f - ax, py = static_cast<float>(y) + 0.5f - ay;
            // t is the nearest point along the segment, clamped so the ends come out round. When
            // both ends coincide, len2 is 0 and the line becomes a dot.
            const float t = len2 > 0 ? std::clamp((px * ex + py * ey) / len2, 0.0f, 1.0f) : 0.0f;
            const float d = std::hypot(px - t * ex, py - t * ey);
            // A horizontal line of thickness 1 has half = 0.5: its own row gets coverage 1 and the
            // rows beside it, at distance 1, get 0.
            blend(x, y, c, clamp01(half - d + 0.5f));
        }
}

void Canvas::fillTriangle(int x0, int y0, int x1, int y1, int x2, int y2, Rgba c) {
    const float vx[3] = {static_cast<float>(x0), static_cast<float>(x1), static_cast<float>(x2)};
    const float vy[3] = {static_cast<float>(y0), static_cast<float>(y1), static_cast<float>(y2)};
    const float area = (vx[1] - vx[0]) * (vy[2] - vy[0]) - (vy[1] - vy[0]) * (vx[2] - vx[0]);
    // Corners on one line enclose nothing. Past this test no two corners coincide, so the edge
    // lengths below are not zero.
    if (area == 0) return;
    // The sign of the area tells the winding; applying it makes the normals point inwards for
    // either corner order.
    const float sign = area > 0 ? 1.0f : -1.0f;
    // Each edge as a unit normal and offset, so the edge function is a distance in pixels.
    float nx[3], ny[3], off[3];
    for (int i = 0; i < 3; ++i) {
        const int j = (i + 1) % 3;
        const float ex = vx[j] - vx[i], ey = vy[j] - vy[i];
        const float len = std::hypot(ex, ey);
        nx[i] = -ey / len * sign;
        ny[i] = ex / len * sign;
        off[i] = -(nx[i] * vx[i] + ny[i] * vy[i]);
    }
    const int ya = std::max(std::min({y0, y1, y2}) - 1, 0),
              yb = std::min(std::max({y0, y1, y2}) + 1, m_height);
    const int xa = std::max(std::min({x0, x1, x2}) - 1, 0),
              xb = std::min(std::max({x0, x1, x2}) + 1, m_width);
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) {
            const float px = static_cast<float>(x) + 0.5f, py = static_cast<float>(y) + 0.5f;
            // The smallest of the three edge distances decides, since a pixel is inside only when
            // it is inside all the edges.
            float d = nx[0] * px + ny[0] * py + off[0];
            d = std::min(d, nx[1] * px + ny[1] * py + off[1]);
            d = std::min(d, nx[2] * px + ny[2] * py + off[2]);
            blend(x, y, c, clamp01(d + 0.5f));
        }
}

// Shared by the capsule, ellipse, polygon and ring: they supply a distance function and a tight
// box, and the box is widened here for the rim and the soft edge. A box that is too small would
// cut the shape off.
template <class Distance>
void Canvas::fillByDistance(float left, float top, float right, float bottom, const Distance& distance,
                            Rgba c, float rim, Rgba rimColour) {
    const float pad = std::max(0.0f, rim) + 1;
    const int ya = std::max(0, static_cast<int>(std::floor(top - pad)));
    const int yb = std::min(m_height, static_cast<int>(std::ceil(bottom + pad)) + 1);
    const int xa = std::max(0, static_cast<int>(std::floor(left - pad)));
    const int xb = std::min(m_width, static_cast<int>(std::ceil(right + pad)) + 1);
    for (int y = ya; y < yb; ++y)
        for (int x = xa; x < xb; ++x) {
            const float d = distance(static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f);
            // The rim is blended under the whole shape, inside included, so no gap shows at the
            // join; a translucent c therefore lets rimColour through. With rim = 2, a pixel at d =
            // 1 is fully rim and gets no fill.
            if (rim > 0) blend(x, y, rimColour, clamp01(rim + 0.5f - d));
            blend(x, y, c, clamp01(0.5f - d));
        }
}

void Canvas::fillCapsule(float x0, float y0, float r0, float x1, float y1, float r1, Rgba c, float rim,
                         Rgba rimColour) {
    // Distance to a round cone: the two end circles joined by their outer tangents.
    const float bx = x1 - x0, by = y1 - y0;
    const float h = bx * bx + by * by;
    const float dr = r0 - r1;
    // Two centres 3 apart with radii 8 and 4 give 9 <= 16, so only the circle of 8 remains. The
    // test also catches coinciding centres, which would otherwise make the distance function
    // divide by zero.
    if (h <= dr * dr) {
        // One circle holds the other: the larger is the shape.
        const float cx = r0 >= r1 ? x0 : x1, cy = r0 >= r1 ? y0 : y1, r = std::max(r0, r1);
        fillEllipse(cx, cy, r, r, 0, c, rim, rimColour);
        return;
    }
    const float cx = std::sqrt(h - dr * dr), cy = dr;
    auto distance = [=](float px, float py) {
        px -= x0;
        py -= y0;
        // qy runs along the axis from 0 at the first centre to 1 at the second, and qx is the
        // offset to the side, folded by fabs because both halves match. From (0, 0) to (10, 0)
        // with both radii 3, the point (5, 4) gives qx = 0.4, qy = 0.5, k = 5 and m = 4, so its
        // distance is 1.
        const float qx = std::fabs(px * by - py * bx) / h, qy = (px * bx + py * by) / h;
        const float k = cx * qy - cy * qx, m = cx * qx + cy * qy, n = qx * qx + qy * qy;
        // k tells which part is nearest: below 0 the first end circle, above cx the second, and in
        // between the straight side.
        if (k < 0) return std::sqrt(h * n) - r0;
        if (k > cx) return std::sqrt(h * (n + 1 - 2 * qy)) - r1;
        return m - r0;
    };
    fillByDistance(std::min(x0 - r0, x1 - r1), std::min(y0 - r0, y1 - r1), std::max(x0 + r0, x1 + r1),
                   std::max(y0 + r0, y1 + r1), distance, c, rim, rimColour);
}

void Canvas::fillEllipse(float cx, float cy, float rx, float ry, float angle, Rgba c, float rim,
                         Rgba rimColour) {
    if (rx <= 0 || ry <= 0) return;
    const float ca = std::cos(angle), sa = std::sin(angle);
    // Close to the true distance near the outline, which is all the edge and the rim need.
    auto distance = [=](float px, float py) {
        const float dx = px - cx, dy = py - cy;
        // Turns the point into the ellipse's own axes and scales by the radii, so k0 is 1 on the
        // outline. For a circle the formula below reduces to the exact distance minus the radius.
        const float u = (dx * ca + dy * sa) / rx, v = (-dx * sa + dy * ca) / ry;
        const float k0 = std::sqrt(u * u + v * v);
        const float k1 = std::sqrt(u * u / (rx * rx) + v * v / (ry * ry));
        // At the exact centre k1 is 0 and the division is undefined, so the depth to the nearest
        // side is returned.
        return k1 > 0 ? k0 * (k0 - 1) / k1 : -std::min(rx, ry);
    };
    // Half the size of the upright box around the turned ellipse. At a quarter turn the two radii
    // swap places.
    const float ex = std::sqrt(rx * rx * ca * ca + ry * ry * sa * sa);
    const float ey = std::sqrt(rx * rx * sa * sa + ry * ry * ca * ca);
    fillByDistance(cx - ex, cy - ey, cx + ex, cy + ey, distance, c, rim, rimColour);
}

void Canvas::fillConvex(const std::vector<std::pair<float, float>>& corners, Rgba c, float rim,
                        Rgba rimColour) {
    const std::size_t n = corners.size();
    if (n < 3) return;
    float area = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [ax, ay] = corners[i];
        const auto& [bx, by] = corners[(i + 1) % n];
        // Sums twice the signed area; its sign makes either corner order work, and a sum of 0
        // means there is no area to fill.
        area += ax * by - bx * ay;
    }
    if (area == 0) return;
    const float sign = area > 0 ? 1.0f : -1.0f;
    struct Edge {
        float nx, ny, off;
    };
    std::vector<Edge> edges;
    float left = corners[0].first, right = left, top = corners[0].second, bottom = top;
    for (std::size_t i = 0; i < n; ++i) {
        const auto& [ax, ay] = corners[i];
        const auto& [bx, by] = corners[(i + 1) % n];
        const float len = std::hypot(bx - ax, by - ay);
        // A repeated corner has no direction and would divide by zero; its position is still
        // covered by the corner that equals it.
        if (len == 0) continue;
        // Outward normals, so the largest edge distance is the distance to the polygon.
        const float nx = (by - ay) / len * sign, ny = -(bx - ax) / len * sign;
        edges.push_back({nx, ny, -(nx * ax + ny * ay)});
        left = std::min(left, ax), right = std::max(right, ax);
        top = std::min(top, ay), bottom = std::max(bottom, ay);
    }
    auto distance = [&edges](float px, float py) {
        float d = -1e9f;
        // Past a corner this takes the larger edge distance, not the straight-line one, so a rim
        // keeps pointed corners: 3 right of and 4 below a square's corner counts as 4.
        for (const Edge& e : edges)
            d = std::max(d, e.nx * px + e.ny * py + e.off);
        return d;
    };
    fillByDistance(left, top, right, bottom, distance, c, rim, rimColour);
}

void Canvas::fillRing(float cx, float cy, float r, float width, Rgba c) {
    const float half = width / 2, outer = r + half;
    // Measures from the ring's centre line. With r = 10 and width = 4, a point 11.5 from the
    // centre gives 1.5 - 2 = -0.5, just fully covered.
    auto distance = [=](float px, float py) { return std::fabs(std::hypot(px - cx, py - cy) - r) - half; };
    fillByDistance(cx - outer, cy - outer, cx + outer, cy + outer, distance, c, 0, {});
}

void Canvas::text(std::string_view utf8, int cx, int cy, int pixelSize, Rgba c, bool outline) {
    const Mask ink = layoutText(utf8, pixelSize);
    if (ink.width == 0) return;
    // Centres the inked box, not the baseline or the advance width, so a word with descenders sits
    // higher than one without.
    const int x = cx - ink.width / 2, y = cy - ink.height / 2;
    if (outline) {
        // The outline grows with the text but keeps at least one pixel: size 32 gives 2 and size
        // 10 gives 1. It takes the text's alpha so both fade together, and it is drawn first so
        // the ink stays on top.
        const int r = std::max(1, pixelSize / 16);
        const Mask rim = dilate(ink, r);
        const Rgba dark{20, 16, 28, c.a};
        for (int my = 0; my < rim.height; ++my)
            for (int mx = 0; mx < rim.width; ++mx)
                if (std::uint8_t v = rim.cover[static_cast<std::size_t>(my) * rim.width + mx])
                    blend(x - r + mx, y - r + my, dark, v / 255.0f);
    }
    for (int my = 0; my < ink.height; ++my)
        for (int mx = 0; mx < ink.width; ++mx)
            if (std::uint8_t v = ink.cover[static_cast<std::size_t>(my) * ink.width + mx])
                blend(x + mx, y + my, c, v / 255.0f);
}

// Rasterises the whole string to find its size, so it costs about as much as laying out the text
// to draw it.
TextExtent measureText(std::string_view utf8, int pixelSize) {
    const Mask ink = layoutText(utf8, pixelSize);
    return {ink.width, ink.height};
}

void Canvas::blit(const Canvas& src, int x, int y) {
    // Starting at max(0, -x) skips the source columns left of the canvas: at x = -3 copying starts
    // from source column 3.
    for (int sy = std::max(0, -y); sy < src.m_height && sy + y < m_height; ++sy)
        for (int sx = std::max(0, -x); sx < src.m_width && sx + x < m_width; ++sx) {
            const std::uint8_t* p = &src.m_pixels[(static_cast<std::size_t>(sy) * src.m_width + sx) * 4];
            blend(x + sx, y + sy, {p[0], p[1], p[2], p[3]}, 1);
        }
}

void Canvas::put(const Canvas& src, int x, int y) {
    const int sx0 = std::max(0, -x), sx1 = std::min(src.m_width, m_width - x);
    // Without this test a source wholly off to one side would give copy_n a start outside the row.
    if (sx1 <= sx0) return;
    for (int sy = std::max(0, -y); sy < src.m_height && sy + y < m_height; ++sy)
        std::copy_n(&src.m_pixels[(static_cast<std::size_t>(sy) * src.m_width + sx0) * 4], (sx1 - sx0) * 4,
                    &m_pixels[(static_cast<std::size_t>(sy + y) * m_width + (x + sx0)) * 4]);
}

bool Canvas::savePng(const fs::path& path) const {
    if (m_width == 0 || m_height == 0) return false;
    std::error_code ec;
    // With an error code, a failed directory creation does not throw a filesystem error; success
    // is judged by the write that follows.
    if (path.has_parent_path()) fs::create_directories(path.parent_path(), ec);
    return eng::writePng(path.string(), m_width, m_height, m_pixels.data());
}

bool writeSheet(const fs::path& plist, const std::string& textureFile,
                const std::vector<std::string>& frameNames, int frameW, int frameH,
                const std::function<void(Canvas&, int)>& draw) {
    if (frameNames.empty() || frameW <= 0 || frameH <= 0 || textureFile.empty()) {
        std::fprintf(stderr, "assetgen: sheet %s has no frames or an empty frame size\n", plist.c_str());
        return false;
    }
    // A gap keeps filtering at one frame's edge from picking up its neighbour.
    const int gap = 2;
    const int count = static_cast<int>(frameNames.size());
    // Aims for a roughly square texture. Ten frames of 62 x 30 give sqrt(10 * 32 / 64) = 2.24, so
    // 3 columns and 4 rows, or 190 x 126 pixels once the last gaps are dropped.
    int columns =
        static_cast<int>(std::ceil(std::sqrt(count * static_cast<double>(frameH + gap) / (frameW + gap))));
    // Keeps the texture's width within 4096 pixels where the frame size allows. A wider frame
    // makes the division 0, which is raised to one column.
    columns = std::clamp(columns, 1, std::max(1, std::min(count, 4096 / (frameW + gap))));
    const int rows = (count + columns - 1) / columns;
    const int texW = columns * (frameW + gap) - gap, texH = rows * (frameH + gap) - gap;

    Canvas texture(texW, texH);
    eng::PlistSheet sheet;
    sheet.textureFile = textureFile;
    sheet.textureSize = eng::Size(static_cast<float>(texW), static_cast<float>(texH));
    sheet.format = 2;
    for (int i = 0; i < count; ++i) {
        Canvas frame(frameW, frameH);
        draw(frame, i);
        // Frames fill row by row. In the 62 x 30 example frame 4 falls in column 1, row 1, at (64,
        // 32); the name at the same index is stored with that rectangle, so draw must follow the
        // order of frameNames.
        const int fx = (i % columns) * (frameW + gap), fy = (i / columns) * (frameH + gap);
        texture.put(frame, fx, fy);
        eng::PlistFrame f;
        f.name = frameNames[static_cast<std::size_t>(i)];
        f.rect = eng::Rect(static_cast<float>(fx), static_cast<float>(fy), static_cast<float>(frameW),
                           static_cast<float>(frameH));
        f.sourceSize = eng::Size(static_cast<float>(frameW), static_cast<float>(frameH));
        sheet.frames.push_back(std::move(f));
    }
    // The texture is saved first: savePng creates its directory, which an ofstream would not do,
    // and a failed texture leaves the list untouched.
    const fs::path texturePath = plist.parent_path() / textureFile;
    if (!texture.savePng(texturePath)) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", texturePath.c_str());
        return false;
    }
    std::ofstream out(plist, std::ios::binary);
    out << eng::writeFramePlist(sheet);
    // Flushing before the test brings out errors still held in the buffer, and a file that did not
    // open fails here as well.
    if (!out.flush()) {
        std::fprintf(stderr, "assetgen: cannot write %s\n", plist.c_str());
        return false;
    }
    return true;
}

const char* packFontPath() {
    return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
}
