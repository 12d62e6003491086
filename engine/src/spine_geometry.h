// Mesh geometry for the Spine node: attachment vertices in world points, texture
// coordinates on the atlas page, and clipping triangles against a clipping polygon.
//
// Clipping takes any simple polygon, convex or not, in either winding: it is cut into
// triangles by ear clipping once per clipping attachment, and each drawn triangle is clipped
// against every piece (Sutherland-Hodgman), texture coordinates interpolated along the cut
// edges. A self-intersecting polygon clips by whatever pieces ear clipping finds in it.
#pragma once

#include <vector>

#include "engine/geometry.h"
#include "engine/spine.h"

#include "spine_model.h"

namespace eng {

// Page pixels (y down) of points given as 0..1 over the region's original picture, y down.
void spineUvToPage(const SpineAtlasRegion& region, const std::vector<float>& uvs, std::vector<float>& out);

// The attachment's vertices (mesh or polygon) in the skeleton's space through `toWorld`.
// deform: offsets as long as the attachment's, or null.
void spineWorldVertices(const SpineAttachmentData& att, const SpineSkeletonPose& pose, int slotBone,
                        const std::vector<float>* deform, const Affine& toWorld, std::vector<float>& out);

class SpineClipper {
public:
    // polygon: x, y pairs in world points.
    void begin(const std::vector<float>& polygon);
    void end() { m_pieces.clear(); }
    bool active() const { return !m_pieces.empty(); }
    // Clips the triangles into the out arrays, which it replaces.
    void clip(const std::vector<float>& positions, const std::vector<float>& texCoords,
              const std::vector<unsigned>& indices);
    std::vector<float> positions, texCoords;
    std::vector<unsigned> indices;

private:
    std::vector<std::array<Vec2, 3>> m_pieces; // counter-clockwise triangles
    struct Point {
        Vec2 at, uv;
    };
    std::vector<Point> m_polygon, m_scratch;
};

} // namespace eng
