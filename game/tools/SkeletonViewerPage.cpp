/*
 * Checks a skeleton file given by path, then shows it in a page that can play, step, zoom and pan
 * it. inspectViewerFile decides between two formats and finds the atlas; init builds the matching
 * node under m_holder. The page keeps the time in m_seconds, and showPose turns it into a pose for
 * either format, so playing, pausing and stepping only change that number. Fitting draws sampled
 * poses into a renderer that records their extent, and place joins the fit with the user's zoom
 * and pan on m_holder.
 */
#include "tools/SkeletonViewerPage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/file_system.h>
#include <engine/label.h>
#include <engine/renderer.h>
#include <engine/skeleton_node.h>
#include <engine/spine.h>
#include <engine/sprite.h>

#include "tools/viewer_controls.h"

namespace {

namespace fs = std::filesystem;

// Share of the page the fitted skeleton may take, leaving room for the label and the buttons.
constexpr float kFitWidth = 0.8f;
constexpr float kFitHeight = 0.62f;
// Zooming out multiplies by the reciprocal, 0.8, so one step in and one step out cancel.
constexpr float kZoomStep = 1.25f;
constexpr const char* kNamesFont = "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
constexpr float kPanStep = 40; // points
// Poses sampled per animation when fitting: every frame of a short one.
constexpr int kFitSamples = 60;

// Collects the box every drawn picture covers, in the space the walk starts in.
class BoundsRenderer : public eng::Renderer {
public:
    void beginFrame(eng::Size) override {}
    // All four corners are transformed, because a turned picture can reach its extreme at any of
    // them.
    void drawQuad(const eng::QuadDraw& q) override {
        for (eng::Vec2 corner : {eng::Vec2{0, 0}, eng::Vec2{q.size.width, 0}, eng::Vec2{0, q.size.height},
                                 eng::Vec2{q.size.width, q.size.height}})
            add(q.toWorld.apply(corner));
    }
    void drawTriangles(const eng::TrianglesDraw& t) override {
        // Positions are a flat list of x, y pairs; testing i + 1 keeps a lone last value from
        // being read as a pair. They are added as they come, with no transform.
        for (std::size_t i = 0; i + 1 < t.positions.size(); i += 2)
            add({t.positions[i], t.positions[i + 1]});
    }
    void drawText(const eng::TextDraw&) override {}
    void drawShape(const eng::ShapeDraw&) override {}
    void beginLayer(eng::LayerEffect, float) override {}
    void endLayer() override {}
    void endFrame() override {}

    // The minimums start at the largest float and the maximums at the lowest, so they stay crossed
    // until the first point is added. Ask this before box(), whose size means nothing while they
    // are crossed.
    bool empty() const { return m_minX > m_maxX; }
    eng::Rect box() const { return {m_minX, m_minY, m_maxX - m_minX, m_maxY - m_minY}; }

private:
    void add(eng::Vec2 p) {
        m_minX = std::min(m_minX, p.x);
        m_minY = std::min(m_minY, p.y);
        m_maxX = std::max(m_maxX, p.x);
        m_maxY = std::max(m_maxY, p.y);
    }
    float m_minX = std::numeric_limits<float>::max();
    float m_minY = std::numeric_limits<float>::max();
    float m_maxX = std::numeric_limits<float>::lowest();
    float m_maxY = std::numeric_limits<float>::lowest();
};

bool isSpineAtlas(const fs::path& p) {
    return p.extension() == ".atlas";
}

// Looks only at the scene's first child, which is where createScene puts the page. The cast gives
// null for a scene of another kind.
SkeletonViewerPage* runningViewer() {
    const eng::Scene* s = eng::director().runningScene();
    if (!s || s->childCount() == 0) return nullptr;
    return dynamic_cast<SkeletonViewerPage*>(s->children()[0].get());
}

} // namespace

// Tries the engine's own format first and Spine second. A failure is told through error, not by an
// exception for bad JSON, and a Spine file without an atlas already has its kind set, so callers
// should test error before using the rest.
ViewerFile inspectViewerFile(const std::string& path) {
    ViewerFile out;
    std::error_code ec;
    const fs::path file = fs::absolute(path, ec).lexically_normal();
    out.file = file.string();
    if (!fs::is_regular_file(file, ec)) {
        out.error = "cannot read '" + path + "'";
        return out;
    }
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    eng::SkeletonFileData own;
    std::string ownError;
    if (eng::parseSkeletonFile(text.str(), own, ownError)) {
        out.kind = ViewerFile::Kind::Skeleton;
        return out;
    }
    // The last argument turns parse exceptions off; bad text yields a discarded value, which the
    // next test catches.
    const nlohmann::json doc = nlohmann::json::parse(text.str(), nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        out.error = "'" + path + "' is not a JSON skeleton";
        return out;
    }
    // Either format names its bones; only Spine keeps slots or a skeleton header.
    if (!doc.contains("skeleton") && !doc.contains("slots")) {
        out.error = "'" + path + "' is neither a Spine skeleton nor a skeleton file: " + ownError;
        return out;
    }
    out.kind = ViewerFile::Kind::Spine;
    // An atlas of the same name wins: for hero.json that is hero.atlas, however many others lie
    // beside it.
    fs::path same = file;
    same.replace_extension(".atlas");
    if (fs::is_regular_file(same, ec)) {
        out.atlas = same.string();
        return out;
    }
    std::vector<fs::path> atlases;
    for (const auto& entry : fs::directory_iterator(file.parent_path(), ec))
        if (entry.is_regular_file(ec) && isSpineAtlas(entry.path())) atlases.push_back(entry.path());
    // Directory order is unspecified, so sorting makes the choice repeatable: with b.atlas and
    // a.atlas it is a.atlas, and the note says it was one of 2.
    std::sort(atlases.begin(), atlases.end());
    if (atlases.empty()) {
        out.error = "no atlas beside '" + path + "' (" + same.filename().string() + " or one .atlas file)";
        return out;
    }
    out.atlas = atlases.front().string();
    if (atlases.size() > 1)
        out.note = "took " + atlases.front().filename().string() + " of " + std::to_string(atlases.size()) +
                   " atlases beside it";
    return out;
}

// A page whose init fails is left out, and the scene comes back empty.
std::shared_ptr<eng::Scene> SkeletonViewerPage::createScene(const ViewerFile& file) {
    auto scene = std::make_shared<eng::Scene>();
    auto page = std::make_shared<SkeletonViewerPage>(file);
    if (page->init()) scene->addChild(page);
    return scene;
}

bool SkeletonViewerPage::init() {
    const eng::Size vs = eng::director().visibleSize();
    auto holder = std::make_shared<eng::Node>();
    m_holder = holder.get();
    addChild(holder, 1);

    if (m_file.kind == ViewerFile::Kind::Spine) {
        auto spine = eng::SkeletonAnimation::createWithJsonFile(m_file.file, m_file.atlas);
        // The page sets every pose itself; the node's own clock stands still.
        spine->setTimeScale(0);
        m_spine = spine.get();
        holder->addChild(spine);
        m_animations = spine->animationNames();
        m_skins = spine->skinNames();
    } else {
        // Skins name pictures beside the file.
        eng::Engine::current().files().addSearchPath(fs::path(m_file.file).parent_path().string());
        auto skeleton = eng::SkeletonNode::create(m_file.file);
        m_skeleton = skeleton.get();
        holder->addChild(skeleton);
        m_timeline = eng::Timeline::create(m_file.file);
        // Stopped like the Spine node, so that running the action adds no time to what showPose
        // sets.
        m_timeline->setTimeSpeed(0);
        skeleton->runAction(m_timeline);
        for (const auto& a : skeleton->data().animations)
            m_animations.push_back(a.name);
        // The format has one picture per bone and no named skins.
        m_skins = {"default"};
    }

    // The pack's font has no underscore, and export names are full of them: a system font
    // that has one where the machine carries it.
    std::error_code ec;
    // A failed lookup counts as not a file, so a machine without the system font gets the pack's.
    const char* font = fs::is_regular_file(kNamesFont, ec) ? kNamesFont : "font/Impact.ttf";
    // The file on the first line, where it is in the animation on the second.
    for (int line = 0; line < 2; ++line) {
        auto label = eng::Label::createWithTTF("", font, 20);
        label->setAnchor({0, 1});
        // Lines are 28 points apart, which puts their tops 16 and 44 points below the page's upper
        // edge.
        label->setPosition(20, vs.height - 16 - 28 * static_cast<float>(line));
        label->enableOutline({0, 0, 0}, 2);
        m_labels[line] = label.get();
        addChild(label, 10);
    }

    addViewerButtons(*this,
                     {
                         {"PREV", 0.08f, [this] { nextAnimation(-1); }},
                         {"NEXT", 0.2f, [this] { nextAnimation(1); }},
                         {"SKIN", 0.32f, [this] { nextSkin(1); }},
                         {"PAUSE", 0.44f, [this] { togglePause(); }},
                         {"BACK", 0.56f, [this] { stepFrames(-1); }},
                         {"STEP", 0.68f, [this] { stepFrames(1); }},
                         {"ZOOM", 0.8f, [this] { zoomBy(kZoomStep); }},
                         {"FIT", 0.92f, [this] { fit(); }},
                     },
                     20);
    addViewerKeys(*this, [this](const std::string& key) { onKey(key); });

    showPose();
    fit(); // again on the first update, once a timeline poses its bones
    scheduleUpdate();
    return true;
}

void SkeletonViewerPage::onKey(const std::string& key) {
    if (key == "Left")
        nextAnimation(-1);
    else if (key == "Right")
        nextAnimation(1);
    else if (key == "Up")
        nextSkin(-1);
    else if (key == "Down")
        nextSkin(1);
    else if (key == "Space")
        togglePause();
    else if (key == "." || key == "Period")
        stepFrames(1);
    else if (key == "," || key == "Comma")
        stepFrames(-1);
    else if (key == "=" || key == "+" || key == "Keypad +")
        zoomBy(kZoomStep);
    else if (key == "-" || key == "Keypad -")
        zoomBy(1 / kZoomStep);
    else if (key == "W")
        panBy({0, -kPanStep});
    else if (key == "S")
        panBy({0, kPanStep});
    else if (key == "A")
        panBy({kPanStep, 0});
    else if (key == "D")
        panBy({-kPanStep, 0});
    else if (key == "0")
        fit();
}

// The two node types are siblings, so one side is cast to give the conditional a common pointer
// type. The result is null until init has made a node.
eng::Node* SkeletonViewerPage::shown() const {
    return m_spine ? static_cast<eng::Node*>(m_spine) : m_skeleton;
}

bool SkeletonViewerPage::isEmpty() const {
    return m_spine ? m_spine->isEmpty() : !m_skeleton || m_skeleton->data().bones.empty();
}

const std::string& SkeletonViewerPage::animation() const {
    static const std::string none;
    return m_animations.empty() ? none : m_animations[static_cast<std::size_t>(m_animation)];
}

const std::string& SkeletonViewerPage::skin() const {
    static const std::string none;
    return m_skins.empty() ? none : m_skins[static_cast<std::size_t>(m_skin)];
}

// Length of the current animation in frames, at least 1, so that the wrapping and the pass length
// built on it never divide by zero. Spine gives seconds, which are rounded to whole frames; the
// other format gives a start and end frame.
int SkeletonViewerPage::frameCount() const {
    double frames = 0;
    if (m_spine) {
        frames = std::round(m_spine->animationDuration() * kFramesPerSecond);
    } else if (m_skeleton) {
        for (const auto& a : m_skeleton->data().animations)
            if (a.name == animation()) frames = a.end - a.start;
    }
    return std::max(1, static_cast<int>(frames));
}

// The frame within the animation, from 0 to frameCount() - 1; a time past the end wraps round.
int SkeletonViewerPage::frame() const {
    // The small margin keeps a frame reached by adding steps from reading as the one before.
    const int f = static_cast<int>(std::floor(m_seconds * kFramesPerSecond + 1e-6));
    const int n = frameCount();
    return ((f % n) + n) % n;
}

void SkeletonViewerPage::nextAnimation(int step) {
    if (m_animations.empty()) return;
    const int n = static_cast<int>(m_animations.size());
    // % keeps the sign of a negative number, hence the added n: with 4 animations, one step back
    // from 0 gives -1, then 3.
    m_animation = (((m_animation + step) % n) + n) % n;
    // The old time may lie beyond the new animation's end, so each one starts from its first
    // frame.
    m_seconds = 0;
    showPose();
}

void SkeletonViewerPage::nextSkin(int step) {
    if (m_skins.empty()) return;
    const int n = static_cast<int>(m_skins.size());
    m_skin = (((m_skin + step) % n) + n) % n;
    // Only Spine has skins to switch; the other format lists a single one, and the wrap above
    // always returns to it.
    if (m_spine) m_spine->setSkin(skin());
    showPose();
    // Another skin may be another size; the artist's own zoom and pan stay.
    fitPoses();
    place();
}

void SkeletonViewerPage::togglePause() {
    m_paused = !m_paused;
    // A pause lands on a whole frame, so the frame shown is the frame named.
    if (m_paused) m_seconds = frame() / kFramesPerSecond;
    showPose();
}

void SkeletonViewerPage::stepFrames(int n) {
    if (!m_paused) return;
    const int count = frameCount();
    // Stepping wraps too: in a 30-frame animation, one back from frame 0 is 29 and one on from 29
    // is 0.
    const int f = (((frame() + n) % count) + count) % count;
    m_seconds = f / kFramesPerSecond;
    showPose();
}

void SkeletonViewerPage::zoomBy(float factor) {
    // The limits keep the scale above zero and finite under repeated presses; 45 times 1.25 would
    // be 56.25 and becomes 50.
    m_zoom = std::clamp(m_zoom * factor, 0.05f, 50.0f);
    place();
}

// The shift is in page points and is not multiplied by the zoom, so a key press moves the picture
// equally far at any zoom.
void SkeletonViewerPage::panBy(eng::Vec2 points) {
    m_pan = {m_pan.x + points.x, m_pan.y + points.y};
    place();
}

void SkeletonViewerPage::update(float dt) {
    // A timeline poses its bones once it runs, from the first step of the page in a scene.
    if (!m_fitted) {
        // Set before the work below, so the search for a visible skin and the fit happen on the
        // first update only.
        m_fitted = true;
        // A skeleton that keeps its attachments in named skins shows nothing in the default one.
        for (int tries = 1; tries < static_cast<int>(m_skins.size()) && poseBounds().size.width <= 0; ++tries)
            nextSkin(1);
        // Unlike nextSkin, this also resets zoom and pan.
        fit();
    }
    if (!m_paused) {
        m_seconds += dt;
        // Kept within one pass so the clock never loses precision over a long look.
        const double pass = frameCount() / kFramesPerSecond;
        // fmod keeps the remainder, so the overshoot carries into the next pass: 2.1 seconds in a
        // 2 second pass continues at 0.1.
        if (m_seconds >= pass) m_seconds = std::fmod(m_seconds, pass);
        showPose();
    }
}

// Poses the skeleton at m_seconds into the animation, from its start each time, so a step back
// is as exact as a step on.
void SkeletonViewerPage::showPose() {
    const double t = m_seconds;
    if (m_spine && !animation().empty()) {
        // Setting the animation again puts it back to its start; the time scale is then 1 just for
        // this update, so that t counts in full, and 0 afterwards so the engine's own updates do
        // not move the pose.
        m_spine->setAnimation(0, animation(), true);
        m_spine->setTimeScale(1);
        m_spine->update(static_cast<float>(t));
        m_spine->setTimeScale(0);
    } else if (m_timeline && !animation().empty()) {
        // Timeline frames run at 60 per second times the speed.
        m_timeline->play(animation(), true);
        // At this speed, t seconds advance 60 * t * kFramesPerSecond / 60 frames, which is t *
        // kFramesPerSecond, the same count frame() uses.
        m_timeline->setTimeSpeed(static_cast<float>(kFramesPerSecond / 60.0));
        m_timeline->advance(t);
        m_timeline->setTimeSpeed(0);
    }
    refreshLabel();
}

// Finds one box around sampled poses of the whole animation list in the current skin. It borrows
// m_animation and m_seconds to do so, because showPose reads them, and puts both back before it
// returns. With nothing drawn the box is all zero.
eng::Rect SkeletonViewerPage::poseBounds() {
    BoundsRenderer bounds;
    eng::Node* node = shown();
    if (!node) return {};
    const double saved = m_seconds;
    const int savedAnimation = m_animation;
    const int animations = std::max<int>(1, static_cast<int>(m_animations.size()));
    for (int a = 0; a < animations; ++a) {
        m_animation = m_animations.empty() ? 0 : a;
        const int frames = frameCount(), samples = std::min(frames, kFitSamples);
        for (int i = 0; i < samples; ++i) {
            // Multiplying before the integer division spreads the samples evenly over whole
            // frames: of 150 frames with 60 samples, i = 1 gives frame 2 and i = 59 gives 147.
            m_seconds = (frames * i / samples) / kFramesPerSecond;
            showPose();
            // Starting from the identity leaves out m_holder's scale and position, so the box does
            // not depend on the present zoom or pan.
            node->visit(bounds, eng::Affine::identity(), 1.0f);
        }
    }
    m_animation = savedAnimation;
    m_seconds = saved;
    // The skeleton still holds the last sampled pose, so the restored time has to be posed again.
    showPose();
    return bounds.empty() ? eng::Rect{} : bounds.box();
}

void SkeletonViewerPage::fit() {
    fitPoses();
    m_zoom = 1;
    m_pan = {};
    place();
}

// Works out scale and offset only; place() must follow for them to show. An empty box keeps scale
// 1, which also avoids dividing by zero.
void SkeletonViewerPage::fitPoses() {
    const eng::Size vs = eng::director().visibleSize();
    const eng::Rect box = poseBounds();
    m_fitScale = 1;
    // The smaller ratio wins so that both sides fit. On a 1000 by 600 page, a 400 by 200 box
    // allows 800 / 400 = 2 across and 372 / 200 = 1.86 up, so the scale is 1.86.
    if (box.size.width > 0 && box.size.height > 0)
        m_fitScale =
            std::min(kFitWidth * vs.width / box.size.width, kFitHeight * vs.height / box.size.height);
    const float centreX = box.origin.x + box.size.width / 2, centreY = box.origin.y + box.size.height / 2;
    // Already scaled, so place() need only multiply by the zoom. At scale 1.86, a box centred on
    // 50, 100 gives -93, -186.
    m_fitOffset = {-centreX * m_fitScale, -centreY * m_fitScale};
}

void SkeletonViewerPage::place() {
    const eng::Size vs = eng::director().visibleSize();
    // Zoom about the page's centre, where the fitted skeleton's middle sits.
    const float scale = m_fitScale * m_zoom;
    m_holder->setScale(scale);
    // The offset grows with the zoom while the pan does not. This holds the box's centre at half
    // the width and 52% of the height, moved by the pan alone.
    m_holder->setPosition(vs.width / 2 + m_fitOffset.x * m_zoom + m_pan.x,
                          0.52f * vs.height + m_fitOffset.y * m_zoom + m_pan.y);
    refreshLabel();
}

std::string SkeletonViewerPage::labelText() const {
    return fs::path(m_file.file).filename().string() + "   " + stateText();
}

std::string SkeletonViewerPage::stateText() const {
    if (isEmpty()) return "NOTHING TO SHOW (see the log)";
    char text[512];
    // Animation and skin are counted from 1, but frames from 0, so the last of 30 frames reads
    // 29/30. Text beyond 511 characters is cut.
    std::snprintf(text, sizeof text, "ANIMATION %s (%d/%zu)   SKIN %s (%d/%zu)   FRAME %d/%d%s",
                  animation().empty() ? "-" : animation().c_str(), m_animation + 1, m_animations.size(),
                  skin().empty() ? "-" : skin().c_str(), m_skin + 1, m_skins.size(), frame(), frameCount(),
                  m_paused ? "   PAUSED" : "");
    return text;
}

void SkeletonViewerPage::refreshLabel() {
    // Both labels are made in the same loop, so testing the first covers the second.
    if (!m_labels[0]) return;
    m_labels[0]->setString(fs::path(m_file.file).filename().string());
    m_labels[1]->setString(stateText());
}

// Reads m_holder without a test, so init must have run. Here zoom is the user's factor alone,
// while scale is that factor times the fitted scale.
nlohmann::json SkeletonViewerPage::dump() const {
    return {{"file", m_file.file},
            {"kind", m_file.kind == ViewerFile::Kind::Spine ? "spine" : "skeleton"},
            {"atlas", m_file.atlas},
            {"empty", isEmpty()},
            {"animations", m_animations},
            {"animation", animation()},
            {"skins", m_skins},
            {"skin", skin()},
            {"frame", frame()},
            {"frames", frameCount()},
            {"paused", m_paused},
            {"zoom", m_zoom},
            {"scale", m_holder->scaleX()},
            {"label", labelText()}};
}

// Gives an empty object, not null, when the running scene has no viewer page.
nlohmann::json skeletonViewerDump() {
    const SkeletonViewerPage* page = runningViewer();
    return page ? page->dump() : nlohmann::json::object();
}
