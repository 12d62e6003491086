// The editor skeleton node: a hierarchy of named bones, each showing one of its skin
// pictures, animated by one timeline of key frames. Files are our own JSON document
// (see docs/skeleton-format.md); the asset generator writes them.
//
// Ownership: bones are children of the skeleton (or of their parent bone); skins are
// children of their bone; nodes attached to a bone follow it. A Timeline is an action:
// run it on its skeleton node, which keeps it alive while it runs.
// Timing: the timeline plays at 60 frames per second times its speed, counted in
// engine frame time (0.025 s per step). Its current frame is the absolute frame number
// in the timeline. Reaching the last frame of the playing animation calls the
// last-frame callback in that step: once per loop for a looping animation (then it
// wraps to the first frame), once for a one-shot animation (which then holds its last
// frame). A missing or malformed file is logged once and gives an empty skeleton with
// no bones and a timeline with no animations; nothing crashes.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/actions.h"
#include "engine/geometry.h"
#include "engine/node.h"

namespace eng {

// --- file model

struct BoneKey {
    int frame = 0;
    Vec2 position;
    float rotation = 0; // degrees, clockwise
    Vec2 scale{1, 1};
    bool visible = true;
};

struct BoneData {
    std::string name;
    std::string parent; // empty: child of the skeleton node
    Vec2 position;      // set-up pose, in the parent's space
    float rotation = 0;
    Vec2 scale{1, 1};
    int z = 0;
    std::string skin; // default skin picture (file name), may be empty
    Vec2 skinAnchor{0.5f, 0.5f};
    std::vector<BoneKey> keys; // sorted by frame; empty: the bone holds its set-up pose
};

struct TimelineAnimationData {
    std::string name;
    int start = 0; // inclusive
    int end = 0;   // inclusive
};

struct SkeletonFileData {
    int version = 1;
    int duration = 0;            // last frame of the timeline
    std::vector<BoneData> bones; // parents before children
    std::vector<TimelineAnimationData> animations;
};

// false with a one-line reason on malformed input (unknown parent, bad numbers,
// animation outside the timeline, duplicate names, ...).
bool parseSkeletonFile(std::string_view json, SkeletonFileData& out, std::string& error);
std::string writeSkeletonFile(const SkeletonFileData& data);
// The parsed file through the engine's cache, or null when it is missing or malformed (logged
// once, as create() does), so a caller can put a stand-in of its own in its place.
std::shared_ptr<const SkeletonFileData> loadSkeletonData(const std::string& file);

// --- nodes

class Bone : public Node {
public:
    // Adds a picture to the bone's skins, hidden.
    void addSkin(std::shared_ptr<Node> skin);
    // Shows this skin (which must be one of the bone's) and hides the bone's others.
    void displaySkin(Node* skin, bool hideOthers = true);
    const std::vector<std::shared_ptr<Node>>& skins() const { return m_skins; }
    Node* displayedSkin() const { return m_displayed; }
    const char* typeName() const override { return "Bone"; }
    void describe(nlohmann::json& out) const override;

private:
    std::vector<std::shared_ptr<Node>> m_skins;
    Node* m_displayed = nullptr;
};

class Timeline;

class SkeletonNode : public Node {
public:
    SkeletonNode(); // empty: no bones, no animations
    static std::shared_ptr<SkeletonNode> create(const std::string& file);
    // From data already parsed (or built in code); `name` is what the node reports as its file.
    static std::shared_ptr<SkeletonNode> create(std::shared_ptr<const SkeletonFileData> data,
                                                std::string name);
    Bone* boneByName(const std::string& name) const;
    const std::string& file() const { return m_file; }
    const SkeletonFileData& data() const { return *m_data; }
    const char* typeName() const override { return "SkeletonNode"; }
    std::string lookName() const override { return m_file; }

private:
    friend class Timeline;
    std::string m_file;
    std::shared_ptr<const SkeletonFileData> m_data;
    std::vector<Bone*> m_bones; // index-aligned with m_data->bones
};

class Timeline : public Action {
public:
    // The timeline of a skeleton file (shares the parsed file with the node).
    static std::shared_ptr<Timeline> create(const std::string& file);
    static std::shared_ptr<Timeline> create(std::shared_ptr<const SkeletonFileData> data, std::string name);

    // Starts a named animation from its first frame; an unknown name is logged and
    // leaves the timeline as it was.
    void play(const std::string& animation, bool loop);
    bool hasAnimation(const std::string& animation) const;
    const std::string& currentAnimation() const { return m_current; }
    bool isLooping() const { return m_loop; }
    bool isPlaying() const { return m_playing; }
    // Absolute frame in the timeline (whole frames).
    int currentFrame() const;
    void setTimeSpeed(float speed) { m_speed = speed; }
    float timeSpeed() const { return m_speed; }
    // One callback; setting replaces the previous one. It stays set across play().
    void setLastFrameCallback(std::function<void()> callback) { m_lastFrame = std::move(callback); }
    void clearLastFrameCallback() { m_lastFrame = nullptr; }

    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    bool isDone() const override { return false; }
    double duration() const override { return -1; }
    ActionPtr clone() const override;

private:
    void applyPose();
    void bindBones(Node* target);
    const TimelineAnimationData* findAnimation(const std::string& name) const;
    std::string m_file;
    std::shared_ptr<const SkeletonFileData> m_data;
    std::string m_current;
    int m_start = 0;
    int m_end = 0;
    double m_frame = 0; // fractional, absolute
    float m_speed = 1;
    bool m_loop = false;
    bool m_playing = false;
    std::function<void()> m_lastFrame;
    std::vector<NodeRef<Bone>> m_boneRefs; // index-aligned with m_data->bones
    std::vector<std::size_t> m_keyCursors; // per bone: the first key after the frame last posed
};

} // namespace eng
