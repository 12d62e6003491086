// Skeletal animations in the Spine JSON + text atlas format, versions 2.1 to 4.2: bones
// with every inherit mode and shear, skins, region, mesh, weighted and linked mesh and
// clipping attachments; bone, slot, deform, draw-order and event timelines in each
// version's curve forms (docs/spine.md lists what is read, drawn and named unsupported).
//
// A SkeletonAnimation advances its own animation once per frame by the frame interval
// times its time scale (it schedules its update when it enters a running scene) and
// draws regions as pictures of the atlas pages and meshes as textured triangles. Its
// opacity multiplies every slot's, so a fade-out action works on it. Event callbacks run
// inside update(). A missing or malformed file is logged once and gives an empty node that
// draws nothing; nothing crashes. Parsed files are shared by all nodes made from the same
// pair of files; what a file uses and the engine does not draw is logged once per file.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/geometry.h"
#include "engine/node.h"

namespace eng {

struct SpineAtlasRegion {
    std::string name;
    std::string page; // picture file of the page, relative to the atlas
    Rect bounds;      // in the page, pixels, origin top-left; size as drawn (unrotated)
    Vec2 offset;      // of the trimmed picture inside the original
    Size original;
    bool rotated = false;
};

struct SpineAtlas {
    std::vector<std::string> pages;
    std::vector<Size> pageSizes; // as the atlas states them, index-aligned with pages; 0 x 0: not stated
    std::vector<SpineAtlasRegion> regions;
    const SpineAtlasRegion* find(const std::string& name) const;
};

bool parseSpineAtlas(std::string_view text, SpineAtlas& out, std::string& error);

struct SpineSkeletonData;   // parsed skeleton JSON; defined in the source
struct SpineAttachmentData; // one attachment of it
struct SpineBinding;        // an attachment's place in the atlas
struct SpineDeformTimeline; // mesh deform keys

// Parses a skeleton JSON document; false with a one-line reason when malformed.
std::shared_ptr<SpineSkeletonData> parseSpineSkeleton(std::string_view json, float scale, std::string& error);
std::vector<std::string> spineAnimationNames(const SpineSkeletonData& data);
// In the file's order; "default" first, present even when the file has no skins.
std::vector<std::string> spineSkinNames(const SpineSkeletonData& data);

class SkeletonAnimation : public Node {
public:
    static std::shared_ptr<SkeletonAnimation>
    createWithJsonFile(const std::string& json, const std::string& atlas, float scale = 1.0f);
    // Track 0 only. An unknown name is logged and leaves the node in its set-up pose.
    void setAnimation(int track, const std::string& name, bool loop);
    const std::string& currentAnimation() const { return m_animation; }
    bool isLooping() const { return m_loop; }
    // A one-shot animation holds its last pose once complete.
    bool isComplete() const;
    float animationTime() const { return m_time; }
    // Seconds of the current animation (its last key); 0 without one.
    float animationDuration() const;
    // Attachments are looked up in the chosen skin, then in the default skin; bones and
    // constraints a skin adds are active only while it is chosen. An unknown name is logged
    // and changes nothing.
    bool setSkin(const std::string& name);
    const std::string& skin() const { return m_skin; }
    std::vector<std::string> skinNames() const;
    std::vector<std::string> animationNames() const;
    // Runs during update() for each event key the animation passes, in time order, with the
    // key's values (the event's defaults where the key gives none).
    using EventCallback = std::function<void(const std::string& name, int intValue, float floatValue,
                                             const std::string& stringValue)>;
    void setEventCallback(EventCallback callback) { m_onEvent = std::move(callback); }
    void setTimeScale(float scale) { m_timeScale = scale; }
    float timeScale() const { return m_timeScale; }
    bool isEmpty() const { return m_data == nullptr; }

    void onEnter() override;
    void update(float dt) override;
    void draw(Renderer& renderer, const Affine& toWorld, float opacity) override;
    const char* typeName() const override { return "SkeletonAnimation"; }
    std::string lookName() const override { return m_jsonFile; }
    void describe(nlohmann::json& out) const override;

private:
    struct Pose;
    // The pose follows from the time, the animation and the skin alone, and only drawing reads
    // it: it is worked out when drawn after any of them changed, so a run that draws nothing
    // never poses.
    void applyPose();
    void fireEvents(double from, double to);
    void applyDeform(const SpineDeformTimeline& tl, const SpineSkeletonData& data, Pose& pose) const;
    void drawAttachment(Renderer& renderer, const Affine& base, float opacity, Color tint, int slot,
                        const SpineAttachmentData& att, const SpineBinding& bind);
    std::string m_jsonFile;
    std::shared_ptr<const SpineSkeletonData> m_data;
    std::shared_ptr<const SpineAtlas> m_atlas;
    std::shared_ptr<Pose> m_pose;
    std::string m_animation;
    std::string m_skin = "default";
    EventCallback m_onEvent;
    bool m_eventsFresh = true;      // the next step fires keys at time 0 too
    bool m_eventsRestarted = false; // set when a callback starts an animation
    bool m_loop = false;
    float m_time = 0;
    float m_timeScale = 1;
    double m_elapsed = 0;    // m_time without float rounding, so frame steps add up exactly
    bool m_poseStale = true; // the time, animation or skin changed since the last pose
};

} // namespace eng
