// A picture node. Its content size is the picture's (or the frame's untrimmed) size;
// the anchor defaults to the centre. A sprite made from a missing file or frame is an
// empty 0 x 0 picture: it draws nothing and the resource is reported as missing.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/actions.h"
#include "engine/node.h"
#include "engine/texture.h"

namespace eng {

class Sprite : public Node {
public:
    Sprite();
    static std::shared_ptr<Sprite> create();
    static std::shared_ptr<Sprite> create(const std::string& file);
    static std::shared_ptr<Sprite> createWithSpriteFrameName(const std::string& frameName);
    static std::shared_ptr<Sprite> createWithSpriteFrame(SpriteFramePtr frame);

    // Replaces the picture; the crop becomes the whole picture.
    void setTexture(const std::string& file);
    void setTexture(TexturePtr texture);
    const TexturePtr& texture() const { return m_texture; }
    // Crop rectangle in pixels of the picture, origin top-left as in image files;
    // the content size becomes the rectangle's size.
    void setTextureRect(Rect rect);
    Rect textureRect() const { return m_rect; }
    void setSpriteFrame(const SpriteFramePtr& frame);
    void setSpriteFrame(const std::string& frameName);
    const SpriteFramePtr& spriteFrame() const { return m_frame; }
    // The picture file or frame name shown, for inspection.
    const std::string& shownName() const { return m_nameFromFrame ? m_frame->name : m_shownName; }

    void draw(Renderer& renderer, const Affine& toWorld, float opacity) override;
    const char* typeName() const override { return "Sprite"; }
    std::string lookName() const override { return shownName(); }
    void describe(nlohmann::json& out) const override;

private:
    TexturePtr m_texture;
    SpriteFramePtr m_frame;
    Rect m_rect; // in the texture, origin top-left
    std::string m_shownName;
    // The name shown is the frame's own: an animation changes frames without copying names.
    bool m_nameFromFrame = false;
};

// Frames shown one after another, each for `delay` seconds of frame time.
struct Animation {
    std::vector<SpriteFramePtr> frames;
    double delay = 0.1;
    int loops = 1; // negative: for ever
    bool restoreOriginalFrame = false;

    static std::shared_ptr<Animation> create(std::vector<SpriteFramePtr> frames, double delay, int loops = 1);
};

// Plays an Animation on a Sprite. Frame i shows once i × delay of frame time has
// passed; the action ends (and its sequence moves on) in the step that reaches
// frames × delay × loops. The number of frames, the delay and the loops are read when the
// Animate is made, as its duration is.
class Animate : public IntervalAction {
public:
    explicit Animate(std::shared_ptr<Animation> animation);
    static std::shared_ptr<Animate> create(std::shared_ptr<Animation> a) {
        return std::make_shared<Animate>(a);
    }
    void startWithTarget(Node* target) override;
    double advance(double dt) override;
    void update(float t) override;
    void stop() override;
    ActionPtr clone() const override { return create(m_animation); }
    bool restartsInPlace() const override { return true; }
    double duration() const override;
    bool isDone() const override;
    const std::shared_ptr<Animation>& animation() const { return m_animation; }
    int currentFrameIndex() const { return m_shown; }

private:
    void show(int index);
    std::shared_ptr<Animation> m_animation;
    SpriteFramePtr m_original;
    Sprite* m_sprite = nullptr; // the target while running, when it is a sprite
    double m_delay = 0;
    int m_frameCount = 0;
    int m_loops = 1;
    int m_shown = -1;
};

} // namespace eng
