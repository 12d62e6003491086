#include "spine_geometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace eng {
namespace {

float areaOf(const SpineClipper& c) {
    float area = 0;
    for (std::size_t i = 0; i + 2 < c.indices.size(); i += 3) {
        auto x = [&](std::size_t k) { return c.positions[2 * c.indices[i + k]]; };
        auto y = [&](std::size_t k) { return c.positions[2 * c.indices[i + k] + 1]; };
        area += std::abs((x(1) - x(0)) * (y(2) - y(0)) - (y(1) - y(0)) * (x(2) - x(0))) / 2;
    }
    return area;
}

// A 4 x 4 square from the origin in two triangles, texture x running with world x.
const std::vector<float> kSquare{0, 0, 4, 0, 4, 4, 0, 4};
const std::vector<float> kSquareUv{0, 0, 40, 0, 40, 40, 0, 40};
const std::vector<unsigned> kTwoTriangles{0, 1, 2, 0, 2, 3};

struct ClipCase {
    const char* name;
    std::vector<float> polygon;
    float area; // of the square that stays
};

std::ostream& operator<<(std::ostream& os, const ClipCase& c) {
    return os << c.name;
}

class SpineClipperTest : public ::testing::TestWithParam<ClipCase> {};

TEST_P(SpineClipperTest, KeepsWhatLiesInsideThePolygon) {
    const ClipCase& c = GetParam();
    SpineClipper clipper;
    clipper.begin(c.polygon);
    ASSERT_TRUE(clipper.active());
    clipper.clip(kSquare, kSquareUv, kTwoTriangles);
    EXPECT_NEAR(areaOf(clipper), c.area, 1e-3);
    // Cut points carry the texture coordinate of where they are.
    for (std::size_t i = 0; i < clipper.positions.size(); i += 2) {
        EXPECT_NEAR(clipper.texCoords[i], 10 * clipper.positions[i], 1e-3);
        EXPECT_NEAR(clipper.texCoords[i + 1], 10 * clipper.positions[i + 1], 1e-3);
    }
    clipper.end();
    EXPECT_FALSE(clipper.active());
}

INSTANTIATE_TEST_SUITE_P(Polygons, SpineClipperTest,
                         ::testing::Values(ClipCase{"all of it", {-1, -1, 5, -1, 5, 5, -1, 5}, 16},
                                           ClipCase{"the left half", {0, -1, 2, -1, 2, 5, 0, 5}, 8},
                                           ClipCase{"clockwise", {0, 5, 2, 5, 2, -1, 0, -1}, 8},
                                           // An L: the square less its top-right quarter.
                                           ClipCase{"concave", {-1, -1, 5, -1, 5, 2, 2, 2, 2, 5, -1, 5}, 12},
                                           ClipCase{"outside", {10, 10, 12, 10, 11, 12}, 0},
                                           ClipCase{"no area", {0, 0, 4, 4, 2, 2}, 0}));

TEST(SpineUvTest, MapsTheOriginalPictureOntoItsPackedBlock) {
    SpineAtlasRegion plain;
    plain.bounds = {10, 20, 6,
                    4}; // trimmed 6 x 4 inside an 8 x 8 picture, 1 from the left, 3 from the bottom
    plain.offset = {1, 3};
    plain.original = {8, 8};
    SpineAtlasRegion turned = plain;
    turned.rotated = true;
    std::vector<float> out;
    const std::vector<float> corners{0, 0, 1, 0, 0, 1};
    spineUvToPage(plain, corners, out);
    // The picture's top-left is 1 left and 1 above the block (8 - 3 - 4 = 1 row cut at the top).
    EXPECT_EQ(out, (std::vector<float>{9, 19, 17, 19, 9, 27}));
    spineUvToPage(turned, corners, out);
    // Turned a quarter counter-clockwise in a 4 x 6 block: the top edge runs up the left side.
    EXPECT_EQ(out, (std::vector<float>{9, 27, 9, 19, 17, 27}));
}

} // namespace
} // namespace eng
