// A horizontal bar: the foreground picture is cropped, not scaled, to the shown value, so the
// bar empties towards the left and the visible part is always the picture's left part.
// The value setters need the foreground: set it first, then the total, then the value.
//
// Ownership: both pictures are children of the bar; the pointers below do not own.
#pragma once

#include <string>

#include <engine/geometry.h>
#include <engine/node.h>
#include <engine/sprite.h>

class ProgressView : public eng::Node {
public:
    ~ProgressView() override;

    void setBackgroundTexture(const std::string& file);
    void setForegroundTexture(const std::string& file);
    // Scales from the foreground's width at the time of the call, cropped or not.
    void setTotalProgress(float total);
    // Clamped to [0, total].
    void setCurrentProgress(float progress);
    void setForegroundTextureRect(eng::Rect rect);

    float getCurrentProgress() const { return currentProgress; }
    float getTotalProgress() const { return totalProgress; }

    const char* typeName() const override { return "ProgressView"; }

    eng::Sprite* progressBackground = nullptr;
    eng::Sprite* progressForeground = nullptr;
    float totalProgress = 0;
    float currentProgress = 0;
    // Points of foreground width per unit of value.
    float progressScale = 1;
    // The foreground picture's own width: no crop is wider.
    float pictureWidth = 0;
};
