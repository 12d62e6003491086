#include "manifest.h"

// JPEG names carry PNG data: every reader we use goes by content, not by name.
const std::vector<PictureSpec>& pictures() {
    static const std::vector<PictureSpec> list = {
        // title page; the background covers the widest screen the game lays out for
        {"firstbg.jpg", 1136, 640, {12, 16, 44}, Look::Background, "BRAWLER"},
        {"btn_first.png", 260, 90, {230, 150, 30}, Look::Button, "START"},
        {"close.png", 64, 64, {200, 50, 50}, Look::RoundButton, "X"},
    };
    return list;
}

const std::vector<SoundSpec>& sounds() {
    static const std::vector<SoundSpec> list = {
        {"sound/start_click.mp3", Voice::Click, 880, 0.12},
        {"sound/star.mp3", Voice::Chime, 1046, 0.6},
        {"sound/btn_click.mp3", Voice::Click, 740, 0.08},
        {"sound/startmission.mp3", Voice::Whoosh, 500, 0.5},
    };
    return list;
}

const std::vector<CopiedFile>& copies() {
    static const std::vector<CopiedFile> list = {
        {packFontPath(), "font/Impact.ttf"},
        {"/usr/share/doc/fonts-dejavu-core/copyright", "font/LICENSE-DejaVu.txt"},
    };
    return list;
}
