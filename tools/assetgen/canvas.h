// Drawing for the placeholder pack: an RGBA canvas with a few shapes and text, and a
// sprite-sheet writer. Deterministic: the same calls give the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Rgba {
    std::uint8_t r = 0, g = 0, b = 0, a = 255;
};

class Canvas {
public:
    Canvas(int width, int height, Rgba fill = {0, 0, 0, 0});
    int width() const { return m_width; }
    int height() const { return m_height; }
    // Coordinates are pixels, origin top-left, as in the written file.
    // Pixel (x, y) covers [x, x+1) x [y, y+1): circle centres and triangle corners are grid
    // points, so fillCircle(w / 2, h / 2, w / 2) fills an even w x w canvas evenly; line ends
    // are pixel centres, so a 1-pixel line covers exactly the pixels it names.
    void fillRect(int x, int y, int w, int h, Rgba c);
    void frameRect(int x, int y, int w, int h, int thickness, Rgba c);
    void fillCircle(int cx, int cy, int radius, Rgba c);
    void line(int x0, int y0, int x1, int y1, int thickness, Rgba c);
    void fillTriangle(int x0, int y0, int x1, int y1, int x2, int y2, Rgba c);
    // Smooth shapes at sub-pixel positions, for figures that move a little each frame. A rim
    // wider than 0 is drawn in rimColour around the shape, under it, in the same pass.
    // A capsule whose radius runs from r0 at (x0, y0) to r1 at (x1, y1): limbs, bodies, tails.
    void fillCapsule(float x0, float y0, float r0, float x1, float y1, float r1, Rgba c, float rim = 0,
                     Rgba rimColour = {});
    // An ellipse turned by angle (radians, clockwise on screen).
    void fillEllipse(float cx, float cy, float rx, float ry, float angle, Rgba c, float rim = 0,
                     Rgba rimColour = {});
    // A convex polygon, corners in either order.
    void fillConvex(const std::vector<std::pair<float, float>>& corners, Rgba c, float rim = 0,
                    Rgba rimColour = {});
    // A ring of the given width centred on a circle of radius r.
    void fillRing(float cx, float cy, float r, float width, Rgba c);
    // Text centred on (cx, cy) in the pack's bold font; a dark outline keeps it legible.
    void text(std::string_view utf8, int cx, int cy, int pixelSize, Rgba c, bool outline = true);
    // Rows blend from top to bottom; radius 0 gives square corners.
    void fillGradient(int x, int y, int w, int h, Rgba top, Rgba bottom);
    void fillRoundRect(int x, int y, int w, int h, int radius, Rgba top, Rgba bottom);
    // Replaces the pixels under src with src's, unblended (packing frames into a sheet).
    void put(const Canvas& src, int x, int y);
    // Copies src with alpha blending at (x, y).
    void blit(const Canvas& src, int x, int y);
    bool savePng(const std::filesystem::path& path) const;
    const std::vector<std::uint8_t>& pixels() const { return m_pixels; }
    Rgba at(int x, int y) const;
    // Replaces one pixel, unblended; outside the canvas it does nothing.
    void set(int x, int y, Rgba c);

private:
    void blend(int x, int y, Rgba c, float coverage);
    // Fills by a signed distance (negative inside, in pixels) over the box it may cover.
    template <class Distance>
    void fillByDistance(float left, float top, float right, float bottom, const Distance& distance, Rgba c,
                        float rim, Rgba rimColour);
    int m_width;
    int m_height;
    std::vector<std::uint8_t> m_pixels;
};

// Writes a sheet: a PNG of frames packed in a grid and its property-list frame file.
// plist is the path of the .plist; the texture is written beside it as textureFile.
// draw(canvas, i) paints frame i (0-based) on a fresh transparent frameW x frameH canvas.
bool writeSheet(const std::filesystem::path& plist, const std::string& textureFile,
                const std::vector<std::string>& frameNames, int frameW, int frameH,
                const std::function<void(Canvas&, int)>& draw);

// The bold font the pictures' captions are drawn in; the game's labels have a face of their
// own (copies() in manifest.cpp).
const char* packFontPath();

// Width and height of the inked pixels of utf8 at pixelSize, without the outline; {0, 0}
// when nothing inks or the font cannot be read. Lets a caption shrink until it fits.
struct TextExtent {
    int width = 0;
    int height = 0;
};
TextExtent measureText(std::string_view utf8, int pixelSize);
