// A page for an artist checking an export: shows one skeleton file, either a Spine JSON with its
// atlas beside it or a skeleton file of the engine's own format, and steps through its animations
// and skins frame by frame, with the animation, the skin and the frame on screen.
// Keys: Left / Right the animation, Up / Down the skin, Space pauses, Period steps one frame on and
// Comma one back while paused, + and - zoom, W A S D pan, 0 fits the skeleton to the page again.
// The on-screen buttons do the same (and let the driver use it headless).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include <engine/geometry.h>
#include <engine/node.h>
#include <nlohmann/json.hpp>

namespace eng {
class Label;
class SkeletonAnimation;
class SkeletonNode;
class Timeline;
} // namespace eng

// What a skeleton file is and how to open it. Empty error when it can be shown.
struct ViewerFile {
    enum class Kind { Spine, Skeleton };
    Kind kind = Kind::Spine;
    std::string file;  // absolute
    std::string atlas; // Spine only: the atlas chosen beside it
    std::string note;  // how the atlas was chosen when the folder held several
    std::string error; // why it cannot be shown: missing, not JSON, no atlas beside it
};

// Reads enough of path to tell its kind and find a Spine skeleton's atlas: the one of the same
// base name, else the only .atlas in the folder, else the first of several by name (said in note).
ViewerFile inspectViewerFile(const std::string& path);

class SkeletonViewerPage : public eng::Layer {
public:
    static std::shared_ptr<eng::Scene> createScene(const ViewerFile& file);
    explicit SkeletonViewerPage(ViewerFile file) : m_file(std::move(file)) {}
    bool init() override;
    void update(float dt) override;

    void nextAnimation(int step);
    void nextSkin(int step);
    void togglePause();
    // While paused only: n frames on (or back when negative), wrapping within the animation.
    void stepFrames(int n);
    void zoomBy(float factor);
    void panBy(eng::Vec2 points);
    // Scale and place the skeleton so that every animation's poses fit the page.
    void fit();

    bool isEmpty() const; // the file could not be read: nothing to show
    // The skeleton's node: a SkeletonAnimation or a SkeletonNode, null for an empty page.
    eng::Node* shown() const;
    const std::string& animation() const;
    const std::string& skin() const;
    const std::vector<std::string>& animations() const { return m_animations; }
    const std::vector<std::string>& skins() const { return m_skins; }
    int frame() const;      // within the animation, from 0
    int frameCount() const; // frames in one pass of the animation, at least 1
    bool isPaused() const { return m_paused; }
    float zoom() const { return m_zoom; }
    std::string labelText() const; // both lines of the label, as one
    std::string stateText() const; // the second line
    nlohmann::json dump() const;
    const char* typeName() const override { return "SkeletonViewerPage"; }

    // Frames per second of the frame counter: Spine's editor default, and the battle's own
    // timeline speed for the engine's skeletons.
    static constexpr double kFramesPerSecond = 30;

private:
    void onKey(const std::string& key);
    void showPose();
    void fitPoses(); // the fitted scale and offset for the skin shown
    void place();
    eng::Rect poseBounds();
    void refreshLabel();

    ViewerFile m_file;
    eng::Node* m_holder = nullptr;             // child of this page; zoom and pan move it
    eng::SkeletonAnimation* m_spine = nullptr; // child of m_holder
    eng::SkeletonNode* m_skeleton = nullptr;   // child of m_holder
    std::shared_ptr<eng::Timeline> m_timeline; // runs on m_skeleton
    eng::Label* m_labels[2] = {};              // children of this page: the file, then the animation
    std::vector<std::string> m_animations;
    std::vector<std::string> m_skins;
    int m_animation = 0;
    int m_skin = 0;
    double m_seconds = 0; // into the animation
    bool m_paused = false;
    bool m_fitted = false;
    float m_fitScale = 1;
    eng::Vec2 m_fitOffset; // where the skeleton's origin sits when fitted, from the page's centre
    float m_zoom = 1;
    eng::Vec2 m_pan;
};

// The running viewer page's state for the driver's dump page.
nlohmann::json skeletonViewerDump();
