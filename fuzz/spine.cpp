// Spine effects: a skeleton JSON, then optionally a NUL byte and its text atlas (without one,
// an atlas of one page is used). Either file parses or fails with a reason; a pair that
// parses makes a node that plays every animation, looping and not, and draws each frame.
#include <algorithm>
#include <vector>

#include <engine/image_info.h>
#include <engine/spine.h>

#include "fuzz_support.h"

namespace {

constexpr std::string_view kDefaultAtlas = "\npage.png\nsize: 64,64\nfilter: Linear,Linear\n"
                                           "root\n  xy: 0, 0\n  size: 32, 32\n"
                                           "burst\n  rotate: true\n  xy: 32, 0\n  size: 16, 32\n";

// Only names that stay inside the scratch folder get a picture.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos &&
           name.find('\0') == std::string::npos;
}

void play(std::string_view json, std::string_view atlasText, const eng::SpineAtlas& atlas,
          const eng::SpineSkeletonData& data) {
    fuzz::Scratch& scratch = fuzz::Scratch::get();
    scratch.clear();
    scratch.write("effect.json", json);
    scratch.write("effect.atlas", atlasText);
    const std::vector<std::uint8_t> pixels(4 * 8 * 8, 0xff);
    for (const std::string& page : atlas.pages)
        if (plainName(page)) eng::writePng((scratch.dir() / page).string(), 8, 8, pixels.data());

    fuzz::EngineForInput run(scratch.dir().string());
    auto node = eng::SkeletonAnimation::createWithJsonFile("effect.json", "effect.atlas");
    if (node->isEmpty()) fuzz::broken("files that parse made an empty node");
    run.scene->addChild(node);
    fuzz::playEach(run.engine, eng::spineAnimationNames(data), 6,
                   [&](const std::string& name, bool loop) { node->setAnimation(0, name, loop); });
    node->removeFromParent();
    run.engine.stepFrame();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    const std::size_t nul = input.find('\0');
    const std::string_view json = input.substr(0, nul);
    const std::string_view atlasText = nul == std::string_view::npos ? kDefaultAtlas : input.substr(nul + 1);

    eng::SpineAtlas atlas;
    std::string error;
    if (!eng::parseSpineAtlas(atlasText, atlas, error)) {
        if (error.empty()) fuzz::broken("an atlas failed without a reason");
        return 0;
    }
    for (const eng::SpineAtlasRegion& r : atlas.regions)
        if (std::find(atlas.pages.begin(), atlas.pages.end(), r.page) == atlas.pages.end())
            fuzz::broken("region '" + r.name + "' is on no page");
    auto skeleton = eng::parseSpineSkeleton(json, 1.0f, error);
    if (!skeleton) {
        if (error.empty()) fuzz::broken("a skeleton failed without a reason");
        return 0;
    }
    play(json, atlasText, atlas, *skeleton);
    return 0;
}
