// Drawing for the placeholder pack: an RGBA canvas with a few shapes and text, and a
// sprite-sheet writer. Deterministic: the same calls give the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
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

private:
    void blend(int x, int y, Rgba c, float coverage);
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
