#include "manifest.h"

// JPEG names carry PNG data: every reader we use goes by content, not by name.
const std::vector<PictureSpec>& pictures() {
    static const std::vector<PictureSpec> list = {
        // title page; the background covers the widest screen the game lays out for
        {"firstbg.jpg", 1136, 640, {12, 16, 44}, Look::Background, "BRAWLER"},
        {"btn_first.png", 260, 90, {230, 150, 30}, Look::Button, "START"},
        {"close.png", 64, 64, {200, 50, 50}, Look::RoundButton, "X"},
        // battle joystick: a light knob that reads against the dark ring it travels over
        {"Direction_bt.png", 90, 90, {220, 225, 235}, Look::RoundButton},
        {"Direction_bcbak.png", 200, 200, {60, 70, 95}, Look::RoundButton},
        // battle life and energy bars, cropped from the right as the value falls
        {"hero_life_red.png", 200, 18, {215, 40, 40}, Look::Plain},
        {"hero_enegy_blue.png", 200, 18, {40, 110, 230}, Look::Plain},
        // battle HUD
        {"pasuebtn.png", 72, 72, {90, 100, 130}, Look::RoundButton, "||"},
        {"money_icon_little.png", 48, 48, {235, 180, 40}, Look::RoundButton, "$"},
        {"role_icon_bg.png", 330, 110, {40, 45, 70}, Look::Panel, ""},
        {"role1_icon.png", 80, 80, {200, 50, 40}, Look::Icon, "P1"},
        {"role2_icon.png", 80, 80, {50, 100, 210}, Look::Icon, "P2"},
        {"role3_icon.png", 80, 80, {50, 160, 80}, Look::Icon, "P3"},
        {"shadow.png", 120, 30, {0, 0, 0}, Look::RoundButton, ""},
        {"atk_btn.png", 150, 150, {210, 60, 50}, Look::RoundButton, "ATK"},
        {"btn_skill_1.png", 100, 100, {220, 140, 40}, Look::RoundButton, "PUNCH"},
        {"btn_skill_2.png", 100, 100, {160, 70, 200}, Look::RoundButton, "BLAST"},
        {"btn_skill_3.png", 100, 100, {70, 130, 210}, Look::RoundButton, "GUARD"},
        {"btn_skill_4.png", 100, 100, {60, 180, 220}, Look::RoundButton, "CHARGE"},
        {"btn_skill_5.png", 100, 100, {200, 60, 120}, Look::RoundButton, "KICK"},
        {"btn_skill_6.png", 110, 110, {240, 200, 50}, Look::RoundButton, "BEAM"},
        {"btn_skill_1_role_2.png", 100, 100, {70, 150, 220}, Look::RoundButton, "QUAKE"},
        {"btn_skill_2_role_2.png", 100, 100, {90, 90, 220}, Look::RoundButton, "BLAST"},
        {"btn_skill_3_role_3.png", 100, 100, {40, 170, 110}, Look::RoundButton, "SMASH"},
        {"btn_skill_1_role_3.png", 100, 100, {60, 190, 90}, Look::RoundButton, "SPIN"},
        {"btn_skill_2_role_3.png", 100, 100, {90, 160, 60}, Look::RoundButton, "BLAST"},
        // stage backgrounds: more than two screens wide, so scrolling shows
        {"battlescene1.jpg", 2400, 640, {120, 170, 225}, Look::Background, ""},
        {"battlescene1_2.jpg", 2400, 640, {230, 150, 100}, Look::Background, ""},
        {"battlescene2.jpg", 2400, 640, {20, 24, 60}, Look::Background, ""},
        {"battlescene2_2.jpg", 2400, 640, {150, 200, 230}, Look::Background, ""},
        {"battlescene3.jpg", 2400, 640, {40, 20, 50}, Look::Background, ""},
        {"battlescene3_2.jpg", 2400, 640, {200, 190, 150}, Look::Background, ""},
        {"battlescene4.jpg", 2400, 640, {14, 30, 40}, Look::Background, ""},
        {"battlescene4_2.jpg", 2400, 640, {170, 120, 170}, Look::Background, ""},
        {"battlescene5.jpg", 2400, 640, {50, 10, 10}, Look::Background, ""},
        {"battlescene5_2.jpg", 2400, 640, {210, 110, 60}, Look::Background, ""},
        // tools
        {"viewer_btn.png", 120, 46, {70, 90, 140}, Look::Button, ""},
    };
    return list;
}

const std::vector<SoundSpec>& sounds() {
    static const std::vector<SoundSpec> list = {
        {"sound/start_click.mp3", Voice::Click, 880, 0.12},
        {"sound/star.mp3", Voice::Chime, 1046, 0.6},
        {"sound/btn_click.mp3", Voice::Click, 740, 0.08},
        {"sound/startmission.mp3", Voice::Whoosh, 500, 0.5},
        // battle music, one loop per track
        {"sound/bmg_fight1.mp3", Voice::Music, 110, 8},
        {"sound/bmg_fight2.mp3", Voice::Music, 98, 8},
        {"sound/bmg_fight3.mp3", Voice::Music, 123, 8},
        {"sound/bmg_fight4.mp3", Voice::Music, 87, 8},
        {"sound/bmg_fight5.mp3", Voice::Music, 130, 8},
        {"sound/bmg_fight6.mp3", Voice::Music, 104, 8},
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
