/*
 * Turns atlas-relative texture coordinates into page positions, poses attachment vertices by their
 * bones, and clips triangle lists against a polygon. The first two are independent functions that
 * size and fill the caller's output vector. The clipper works in two steps: begin() cuts the
 * polygon into triangles of positive area, then clip() cuts a mesh against those pieces. The
 * pieces last until the next begin(), while each clip() replaces the previous output.
 */
#include "spine_geometry.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace eng {

void spineUvToPage(const SpineAtlasRegion& r, const std::vector<float>& uvs, std::vector<float>& out) {
    out.resize(uvs.size());
    const float bx = r.bounds.origin.x, by = r.bounds.origin.y;
    const float w = r.bounds.size.width, h = r.bounds.size.height;
    const float ow = r.original.width > 0 ? r.original.width : w;
    const float oh = r.original.height > 0 ? r.original.height : h;
    // The trimmed picture's top-left in the original, y down.
    const float left = r.offset.x, top = oh - r.offset.y - h;
    for (std::size_t i = 0; i + 1 < uvs.size(); i += 2) {
        // The offset's y counts from the original's bottom edge, so it is flipped: original height
        // 100, trimmed height 60 and offset 10 give a top of 30, and v = 0.5 lands at 50 - 30 =
        // 20.
        const float x = uvs[i] * ow - left, y = uvs[i + 1] * oh - top; // in the trimmed picture
        if (r.rotated) {
            // Packed a quarter turn counter-clockwise: the picture's top edge runs up the
            // block's left side.
            out[i] = bx + y;
            // Width and height are those of the unturned picture, so the packed block is h wide
            // and w tall. With bounds at (10, 20) and w = 30, the picture's top-left goes to (10,
            // 50) and its top-right to (10, 20).
            out[i + 1] = by + w - x;
        } else {
            out[i] = bx + x;
            out[i + 1] = by + y;
        }
    }
}

void spineWorldVertices(const SpineAttachmentData& att, const SpineSkeletonPose& pose, int slotBone,
                        const std::vector<float>* deform, const Affine& m, std::vector<float>& out) {
    out.resize(2 * static_cast<std::size_t>(att.vertexCount));
    const std::vector<float>& v = att.vertices;
    const float* d = deform && !deform->empty() ? deform->data() : nullptr;
    // The two matrix types name their cells differently: here b feeds y from x, while in a bone b
    // feeds x from y.
    auto put = [&](std::size_t i, float x, float y) {
        out[2 * i] = m.a * x + m.c * y + m.tx;
        out[2 * i + 1] = m.b * x + m.d * y + m.ty;
    };
    if (!att.weighted) {
        const SpineBone& bone = pose.bones[static_cast<std::size_t>(slotBone)];
        for (std::size_t i = 0; i < static_cast<std::size_t>(att.vertexCount); ++i) {
            float x = v[2 * i] + (d ? d[2 * i] : 0), y = v[2 * i + 1] + (d ? d[2 * i + 1] : 0);
            put(i, bone.a * x + bone.b * y + bone.worldX, bone.c * x + bone.d * y + bone.worldY);
        }
        return;
    }
    // Weighted vertices are a run of records: a bone count, then bone index, x, y and weight for
    // each bone. Deform holds two floats per influence, not per vertex, so it needs its own cursor
    // f. A vertex with two bones advances at by 9 and f by 4.
    std::size_t at = 0, f = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(att.vertexCount); ++i) {
        const auto n = static_cast<std::size_t>(v[at++]);
        float wx = 0, wy = 0;
        for (std::size_t k = 0; k < n; ++k, at += 4, f += 2) {
            const SpineBone& bone = pose.bones[static_cast<std::size_t>(v[at])];
            float x = v[at + 1] + (d ? d[f] : 0), y = v[at + 2] + (d ? d[f + 1] : 0), weight = v[at + 3];
            wx += (bone.a * x + bone.b * y + bone.worldX) * weight;
            wy += (bone.c * x + bone.d * y + bone.worldY) * weight;
        }
        put(i, wx, wy);
    }
}

namespace {

float cross(Vec2 o, Vec2 a, Vec2 b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

bool inside(Vec2 p, const std::array<Vec2, 3>& t) {
    // Needs a triangle of positive area; points on its edges count as inside.
    return cross(t[0], t[1], p) >= 0 && cross(t[1], t[2], p) >= 0 && cross(t[2], t[0], p) >= 0;
}

} // namespace

void SpineClipper::begin(const std::vector<float>& polygon) {
    m_pieces.clear();
    std::vector<Vec2> pts;
    for (std::size_t i = 0; i + 1 < polygon.size(); i += 2)
        pts.push_back({polygon[i], polygon[i + 1]});
    if (pts.size() < 3) return;
    float area = 0;
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Vec2 a = pts[i], b = pts[(i + 1) % pts.size()];
        area += a.x * b.y - b.x * a.y;
    }
    // The convexity test, inside() and the edge tests in clip() all take positive cross products
    // as inward, so the winding is made uniform first.
    if (area < 0) std::reverse(pts.begin(), pts.end());
    // Ear clipping: cut off a convex corner with no other point inside it, until three are left.
    std::vector<std::size_t> left(pts.size());
    for (std::size_t i = 0; i < left.size(); ++i)
        left[i] = i;
    while (left.size() > 3) {
        bool cut = false;
        for (std::size_t i = 0; i < left.size() && !cut; ++i) {
            const std::size_t ip = left[(i + left.size() - 1) % left.size()], ic = left[i],
                              in = left[(i + 1) % left.size()];
            const std::array<Vec2, 3> ear{pts[ip], pts[ic], pts[in]};
            if (cross(ear[0], ear[1], ear[2]) <= 0) continue;
            bool empty = true;
            for (std::size_t k : left)
                if (k != ip && k != ic && k != in && inside(pts[k], ear)) empty = false;
            if (!empty) continue;
            m_pieces.push_back(ear);
            left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
            cut = true;
        }
        if (!cut) break; // degenerate or self-intersecting: keep what was found
    }
    if (left.size() == 3) {
        const std::array<Vec2, 3> last{pts[left[0]], pts[left[1]], pts[left[2]]};
        if (cross(last[0], last[1], last[2]) > 0) m_pieces.push_back(last);
    }
    // A polygon with no area clips everything away; keep one empty piece so it stays active.
    if (m_pieces.empty()) m_pieces.push_back({Vec2{}, Vec2{}, Vec2{}});
}

void SpineClipper::clip(const std::vector<float>& pos, const std::vector<float>& uv,
                        const std::vector<unsigned>& tri) {
    positions.clear();
    texCoords.clear();
    indices.clear();
    auto point = [&](unsigned i) { return Point{{pos[2 * i], pos[2 * i + 1]}, {uv[2 * i], uv[2 * i + 1]}}; };
    for (std::size_t t = 0; t + 2 < tri.size(); t += 3) {
        for (const auto& piece : m_pieces) {
            // Its edges have no length, so every cross product would be zero and the whole
            // triangle would be kept instead of clipped away.
            if (cross(piece[0], piece[1], piece[2]) <= 0) continue; // the stand-in for no area
            m_polygon = {point(tri[t]), point(tri[t + 1]), point(tri[t + 2])};
            // Each edge in turn trims what the previous one left, so the result is the part inside
            // all three.
            for (int e = 0; e < 3 && !m_polygon.empty(); ++e) {
                const Vec2 a = piece[static_cast<std::size_t>(e)],
                           b = piece[static_cast<std::size_t>((e + 1) % 3)];
                m_scratch.clear();
                for (std::size_t i = 0; i < m_polygon.size(); ++i) {
                    const Point& p = m_polygon[i];
                    const Point& q = m_polygon[(i + 1) % m_polygon.size()];
                    const float sp = cross(a, b, p.at), sq = cross(a, b, q.at);
                    if (sp >= 0) m_scratch.push_back(p);
                    if ((sp >= 0) != (sq >= 0)) {
                        // The signs differ here, so the divisor is never zero. With sp = 3 and sq
                        // = -1, the crossing lies 0.75 of the way from p to q.
                        const float k = sp / (sp - sq);
                        m_scratch.push_back(
                            {{p.at.x + (q.at.x - p.at.x) * k, p.at.y + (q.at.y - p.at.y) * k},
                             {p.uv.x + (q.uv.x - p.uv.x) * k, p.uv.y + (q.uv.y - p.uv.y) * k}});
                    }
                }
                std::swap(m_polygon, m_scratch);
            }
            if (m_polygon.size() < 3) continue;
            const auto first = static_cast<unsigned>(positions.size() / 2);
            for (const Point& p : m_polygon) {
                positions.insert(positions.end(), {p.at.x, p.at.y});
                texCoords.insert(texCoords.end(), {p.uv.x, p.uv.y});
            }
            // The clipped shape is convex, so a fan from its first point covers it: four points
            // starting at vertex 8 give 8, 9, 10 and 8, 10, 11.
            for (unsigned i = 1; i + 1 < m_polygon.size(); ++i)
                indices.insert(indices.end(), {first, first + i, first + i + 1});
        }
    }
}

} // namespace eng
