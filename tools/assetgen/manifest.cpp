#include "manifest.h"

// JPEG names carry PNG data: every reader we use goes by content, not by name.
const std::vector<PictureSpec>& pictures() {
    static const std::vector<PictureSpec> list = {
        // title page
        {"firstbg.jpg", 1136, 640, 40, 60, 110},
        {"btn_first.png", 260, 90, 230, 160, 30},
        {"close.png", 64, 64, 200, 50, 50, true},
    };
    return list;
}

const std::vector<SoundSpec>& sounds() {
    static const std::vector<SoundSpec> list = {
        {"sound/start_click.mp3", 880, 0.12},
        {"sound/star.mp3", 1046, 0.2},
        {"sound/btn_click.mp3", 740, 0.08},
        {"sound/startmission.mp3", 523, 0.3},
    };
    return list;
}

const char* fontSource() { return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"; }
