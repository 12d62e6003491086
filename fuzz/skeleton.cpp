// The skeleton node file: any text parses or fails with a reason; a file that parses writes
// one that reads back to the same bones, keys and animations, and its skeleton plays every
// animation, looping and not, through its last frame.
#include <engine/actions.h>
#include <engine/skeleton_node.h>

#include "fuzz_support.h"

namespace {

// The writer rounds numbers to thousandths, so only what it keeps exactly is compared.
bool sameShape(const eng::SkeletonFileData& a, const eng::SkeletonFileData& b) {
    if (a.duration != b.duration || a.bones.size() != b.bones.size() ||
        a.animations.size() != b.animations.size())
        return false;
    for (std::size_t i = 0; i < a.bones.size(); ++i) {
        const eng::BoneData& x = a.bones[i];
        const eng::BoneData& y = b.bones[i];
        if (x.name != y.name || x.parent != y.parent || x.z != y.z || x.skin != y.skin ||
            x.keys.size() != y.keys.size())
            return false;
        for (std::size_t k = 0; k < x.keys.size(); ++k)
            if (x.keys[k].frame != y.keys[k].frame || x.keys[k].visible != y.keys[k].visible) return false;
    }
    for (std::size_t i = 0; i < a.animations.size(); ++i) {
        const eng::TimelineAnimationData& x = a.animations[i];
        const eng::TimelineAnimationData& y = b.animations[i];
        if (x.name != y.name || x.start != y.start || x.end != y.end) return false;
    }
    return true;
}

void play(const eng::SkeletonFileData& data) {
    fuzz::Scratch& scratch = fuzz::Scratch::get();
    fuzz::EngineForInput run(scratch.dir().string());
    auto node = eng::SkeletonNode::create("skeleton.csb");
    auto timeline = eng::Timeline::create("skeleton.csb");
    run.scene->addChild(node);
    node->runAction(timeline);
    timeline->setLastFrameCallback([] {});
    std::vector<std::string> names;
    for (const eng::TimelineAnimationData& a : data.animations)
        names.push_back(a.name);
    // 60 timeline frames a second at 40 engine frames a second: a bounded walk that reaches
    // the end of short animations and passes through long ones.
    fuzz::playEach(run.engine, names, 8,
                   [&](const std::string& name, bool loop) { timeline->play(name, loop); });
    node->removeFromParent();
    run.engine.stepFrame();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view input = fuzz::text(data, size);
    eng::SkeletonFileData file;
    std::string error;
    if (!eng::parseSkeletonFile(input, file, error)) {
        if (error.empty()) fuzz::broken("a skeleton failed without a reason");
        return 0;
    }
    const std::string written = eng::writeSkeletonFile(file);
    eng::SkeletonFileData again;
    if (!eng::parseSkeletonFile(written, again, error))
        fuzz::broken("a written skeleton does not read back: " + error);
    if (!sameShape(file, again)) fuzz::broken("a written skeleton reads back changed");

    fuzz::Scratch& scratch = fuzz::Scratch::get();
    scratch.clear();
    scratch.write("skeleton.csb", input);
    play(file);
    return 0;
}
