#include "battle/ProgressView.h"

#include <algorithm>
#include <memory>

ProgressView::~ProgressView() = default;

void ProgressView::setBackgroundTexture(const std::string& file) {
    if (progressBackground) progressBackground->removeFromParent();
    auto background = eng::Sprite::create(file);
    background->setPosition(0, 0);
    progressBackground = background.get();
    addChild(background);
}

void ProgressView::setForegroundTexture(const std::string& file) {
    if (progressForeground) progressForeground->removeFromParent();
    auto foreground = eng::Sprite::create(file);
    // Left-anchored half a width left of the origin: the full bar is centred on the origin.
    foreground->setAnchor({0.0f, 0.5f});
    foreground->setPosition(-0.5f * foreground->contentSize().width, 0);
    pictureWidth = foreground->contentSize().width;
    progressForeground = foreground.get();
    addChild(foreground);
}

void ProgressView::setTotalProgress(float total) {
    if (!progressForeground) return;
    totalProgress = total;
    progressScale = progressForeground->contentSize().width / total;
}

void ProgressView::setCurrentProgress(float progress) {
    if (!progressForeground) return;
    if (progress < 0)
        progress = 0;
    else if (progress > totalProgress)
        progress = totalProgress;
    currentProgress = progress;
    const eng::Rect rect = progressForeground->textureRect();
    // An empty bar stays empty even when a zero total made the scale infinite.
    // A full bar's product can round a hair past the picture (3000 x 200/3000), and a crop wider
    // than its picture draws nothing at all.
    const float width = progress > 0 ? std::min(progress * progressScale, pictureWidth) : 0.0f;
    progressForeground->setTextureRect(
        {rect.origin.x, rect.origin.y, width, progressForeground->contentSize().height});
}

void ProgressView::setForegroundTextureRect(eng::Rect rect) {
    if (progressForeground) progressForeground->setTextureRect(rect);
}
