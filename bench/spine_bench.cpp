// Frame cost of a Spine skeleton: a 40-bone chain bent by bezier rotation keys, covered by
// 20 weighted meshes of 25 vertices each over neighbouring bones, with an IK constraint on
// the chain's end. One frame is the pose (update) and its triangles (draw to a renderer
// that keeps nothing). Goal: at most 20 us a frame headless.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <unistd.h>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/image_info.h>
#include <engine/renderer.h>
#include <engine/spine.h>

namespace {

// The meshes need two bones each, so kBones must be at least 2 * kMeshes: the last mesh, 19, hangs
// on b38 and b39.
constexpr int kBones = 40;
constexpr int kMeshes = 20;
// At least 2, since the grid coordinates are divided by kGrid - 1. Five a side gives 25 vertices
// and 4 x 4 cells, so 32 triangles a mesh.
constexpr int kGrid = 5; // vertices a side

// The totals run over every visit and are not cleared in beginFrame, so a per-frame figure needs a
// division by the number of frames.
class CountingRenderer final : public eng::Renderer {
public:
    void beginFrame(eng::Size) override {}
    void drawQuad(const eng::QuadDraw&) override { ++draws; }
    void drawTriangles(const eng::TrianglesDraw& t) override { vertices += t.positions.size() / 2; }
    void drawText(const eng::TextDraw&) override {}
    void drawShape(const eng::ShapeDraw&) override {}
    void beginLayer(eng::LayerEffect, float) override {}
    void endLayer() override {}
    void endFrame() override {}
    std::size_t draws = 0, vertices = 0;
};

// Built by appending: GCC 12 at -O2 misreads "b" + std::to_string(i) as an overlapping copy.
std::string numbered(const char* prefix, int i) {
    std::string s(prefix);
    s += std::to_string(i);
    return s;
}

// The parts refer to each other by name or by index: slots name their bone and mesh, while mesh
// vertices use positions in the bones array, so bone i must stay at index i.
std::string skeletonJson() {
    using nlohmann::json;
    json bones = json::array({{{"name", "b0"}}});
    // Each bone sits 10 along its parent and turns 4 degrees more, so b39 stands at 39 * 4 = 156
    // degrees before animation and IK.
    for (int i = 1; i < kBones; ++i)
        bones.push_back({{"name", numbered("b", i)},
                         {"parent", numbered("b", i - 1)},
                         {"x", 10},
                         {"rotation", 4},
                         {"length", 10}});
    // The target hangs on b0, which has no rotation keys, so it stays still while the chain bends.
    // It comes last to keep the chain's indices unchanged.
    bones.push_back({{"name", "target"}, {"parent", "b0"}, {"x", 200}, {"y", 120}});
    json slots = json::array(), skin = json::object();
    for (int m = 0; m < kMeshes; ++m) {
        const int bone = 2 * m;
        std::string name = numbered("m", m);
        slots.push_back({{"name", name}, {"bone", numbered("b", bone)}, {"attachment", name}});
        // A mesh counts as weighted because its vertices array is longer than its uvs: nine
        // numbers a vertex against two.
        json uvs = json::array(), vertices = json::array(), triangles = json::array();
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x) {
                float u = static_cast<float>(x) / (kGrid - 1), v = static_cast<float>(y) / (kGrid - 1);
                uvs.push_back(u);
                // The nine numbers are the bone count, then index, x, y and weight for each bone.
                // At u = 0.25, v = 0.5 mesh 0 gets 2, 0, 5, 0, 0.75, 1, -5, 0, 0.25; the second x
                // is 10 less because the next bone starts 10 further on.
                uvs.push_back(v);
                // Each vertex hangs on this bone and the next, weighted by how far along it is.
                vertices.insert(vertices.end(),
                                {2, bone, 20 * u, 10 * v - 5, 1 - u, bone + 1, 20 * u - 10, 10 * v - 5, u});
                // The last column and row start no cell. At x = 1, y = 2, i is 11 and the
                // triangles are 11, 12, 16 and 12, 17, 16.
                if (x + 1 < kGrid && y + 1 < kGrid) {
                    int i = y * kGrid + x;
                    triangles.insert(triangles.end(), {i, i + 1, i + kGrid, i + 1, i + kGrid + 1, i + kGrid});
                }
            }
        // Keyed by slot, then by attachment, which share one name here. The path is the atlas
        // region, so all the meshes use the same picture.
        skin[name][name] = {{"type", "mesh"},
                            {"path", "skin"},
                            {"uvs", uvs},
                            {"vertices", vertices},
                            {"triangles", triangles}};
    }
    json rotate = json::object();
    // Key values add to the setup rotation: a bone goes from 4 to 24 degrees in one second. The
    // curve holds two control points as time and value, (0.3, 0) and (0.7, 20).
    for (int i = 1; i < kBones; ++i)
        rotate[numbered("b", i)]["rotate"] = json::array(
            {{{"time", 0}, {"value", 0}, {"curve", {0.3, 0, 0.7, 20}}}, {{"time", 1}, {"value", 20}}});
    return json{{"skeleton", {{"spine", "4.1.17"}}},
                {"bones", bones},
                {"slots", slots},
                {"ik", json::array({{{"name", "reach"},
                                     {"bones", {numbered("b", kBones - 2), numbered("b", kBones - 1)}},
                                     {"target", "target"}}})},
                {"skins", json::array({{{"name", "default"}, {"attachments", skin}}})},
                {"animations", {{"bend", {{"bones", rotate}}}}}}
        .dump();
}

void BM_SpinePoseAndTriangles(benchmark::State& state) {
    namespace fs = std::filesystem;
    // The process id keeps two runs at the same time out of each other's directory.
    fs::path dir = fs::temp_directory_path() / ("spine_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // skeleton is loaded.
    std::ofstream(dir / "chain.json") << skeletonJson();
    std::ofstream(dir / "chain.atlas")
        << "\nchain.png\nsize: 64,64\nformat: RGBA8888\nfilter: Linear,Linear\n"
           "repeat: none\nskin\n  rotate: false\n  xy: 0, 0\n  size: 64, 64\n"
           "  orig: 64, 64\n  offset: 0, 0\n  index: -1\n";
    std::vector<std::uint8_t> pixels(64 * 64 * 4, 0xff);
    eng::writePng((dir / "chain.png").string(), 64, 64, pixels.data());

    eng::Engine engine;
    engine.files().addSearchPath(dir.string());
    auto scene = std::make_shared<eng::Scene>();
    engine.director().runWithScene(scene);
    auto node = eng::SkeletonAnimation::createWithJsonFile("chain.json", "chain.atlas");
    node->setAnimation(0, "bend", true);
    CountingRenderer renderer;
    // The node is never added to the scene; it is updated and visited directly, which keeps the
    // director's own frame work out of the timing.
    for (auto _ : state) {
        // At 0.025 s a step the one-second loop takes 40 iterations, so the timing averages over
        // the whole bend.
        node->update(0.025f);
        node->visit(renderer, eng::Affine::identity(), 1.0f);
    }
    state.counters["vertices/frame"] = static_cast<double>(renderer.vertices) /
                                       static_cast<double>(std::max<std::int64_t>(state.iterations(), 1));
    fs::remove_all(dir);
}
BENCHMARK(BM_SpinePoseAndTriangles)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
