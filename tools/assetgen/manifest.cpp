#include "manifest.h"

// JPEG names carry PNG data: every reader we use goes by content, not by name.
const std::vector<PictureSpec>& pictures() {
    static const std::vector<PictureSpec> list = {
        // title page; the background covers the widest screen the game lays out for
        {"firstbg.jpg", 1136, 640, {12, 16, 44}, Look::Background, "BRAWLER"},
        {"btn_first.png", 260, 90, {230, 150, 30}, Look::Button, "START"},
        {"close.png", 64, 64, {200, 50, 50}, Look::RoundButton, "X"},
        {"quit_confirm_bg.png", 480, 260, {50, 60, 90}, Look::Panel, "QUIT THE GAME?", {.backing = 16}},
        // battle joystick: a light knob that reads against the faint ring it travels over; both
        // mostly clear, as the left end of a stage (where bosses are fought) lies under them
        {"Direction_bt.png", 90, 90, {220, 225, 235, 100}, Look::Control},
        {"Direction_bcbak.png", 200, 200, {60, 70, 95, 35}, Look::Control, "<>"},
        // battle life and energy bars, cropped from the right as the value falls
        {"hero_life_red.png", 200, 18, {215, 40, 40}, Look::Plain},
        {"hero_enegy_blue.png", 200, 18, {40, 110, 230}, Look::Plain},
        // battle HUD
        {"pasuebtn.png", 72, 72, {90, 100, 130, 90}, Look::Control, "||"},
        {"money_icon_little.png", 48, 48, {235, 180, 40}, Look::RoundButton, "$"},
        {"role_icon_bg.png", 330, 110, {40, 45, 70}, Look::Panel, ""},
        {"role1_icon.png", 80, 80, {200, 50, 40}, Look::Icon, "P1"},
        {"role2_icon.png", 80, 80, {50, 100, 210}, Look::Icon, "P2"},
        {"role3_icon.png", 80, 80, {50, 160, 80}, Look::Icon, "P3"},
        {"shadow.png", 120, 30, {20, 16, 28, 130}, Look::Shadow},
        // the right-hand buttons keep their sizes (each is its touch area) and let the go sign,
        // props, coins, enemies and the boss warning show through
        {"atk_btn.png", 150, 150, {210, 60, 50, 60}, Look::Control, "ATK"},
        {"btn_skill_1.png", 100, 100, {220, 140, 40, 55}, Look::Control, "PUNCH"},
        {"btn_skill_2.png", 100, 100, {160, 70, 200, 55}, Look::Control, "BLAST"},
        {"btn_skill_3.png", 100, 100, {70, 130, 210, 55}, Look::Control, "GUARD"},
        {"btn_skill_4.png", 100, 100, {60, 180, 220, 55}, Look::Control, "CHARGE"},
        {"btn_skill_5.png", 100, 100, {200, 60, 120, 55}, Look::Control, "KICK"},
        {"btn_skill_6.png", 110, 110, {240, 200, 50, 55}, Look::Control, "BEAM"},
        {"btn_skill_1_role_2.png", 100, 100, {70, 150, 220, 55}, Look::Control, "QUAKE"},
        {"btn_skill_2_role_2.png", 100, 100, {90, 90, 220, 55}, Look::Control, "BLAST"},
        {"btn_skill_3_role_3.png", 100, 100, {40, 170, 110, 55}, Look::Control, "SMASH"},
        {"btn_skill_1_role_3.png", 100, 100, {60, 190, 90, 55}, Look::Control, "SPIN"},
        {"btn_skill_2_role_3.png", 100, 100, {90, 160, 60, 55}, Look::Control, "BLAST"},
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
        // battle feedback: damage digits (enemy and hero strips), the minus sign, go signal, boss warning
        {"monster_harm_num.png", 300, 44, {255, 210, 40}, Look::Digits},
        {"roleBeHitNum.png", 300, 44, {240, 50, 50}, Look::Digits},
        {"reduce1.png", 30, 44, {255, 210, 40}, Look::Digits, "-"},
        {"finger_go.png", 90, 90, {240, 200, 60}, Look::Icon, ">>"},
        {"sprite_go.png", 120, 80, {60, 200, 80}, Look::Icon, "GO"},
        // the layout hangs the warning's last fifth off the screen's right edge: the board keeps
        // to the middle, under the BOSS sign laid on the picture's centre
        {"warning.png", 420, 110, {200, 30, 30}, Look::Panel, "WARNING", {.openLeft = 84, .openRight = 84}},
        {"warning_boss.png", 200, 50, {250, 220, 60}, Look::Icon, "BOSS"},
        // mission map buttons; its landscape, stage points, missions and locks are map_assets.cpp
        {"btn_map_back.png", 130, 64, {70, 110, 170}, Look::Button, "BACK"},
        // a pop-up; its close button is laid at (0.9, 0.86) of the panel
        {"choose_level_little_bg.png",
         720,
         520,
         {60, 80, 120},
         Look::Panel,
         "MISSIONS",
         {.backing = 14, .closeX = 648, .closeY = 73, .closeR = 32}},
        {"select_mission_close.png", 64, 64, {200, 50, 50}, Look::RoundButton, "X"},
        {"btn_mission_play.png", 170, 70, {60, 170, 70}, Look::Button, "PLAY"},
        // hero roster page; its icons, marks, stars, coin sheet and free-coin button are meta_assets.cpp
        {"chooseRoleBg.png", 1400, 640, {40, 30, 70}, Look::Background, ""},
        {"role_upgrade_top_banner.png", 700, 64, {50, 60, 100}, Look::Panel, ""},
        {"choose_leftbg.png", 560, 300, {30, 60, 110}, Look::Panel, ""},
        {"choose_rightbg.png", 300, 300, {30, 60, 110}, Look::Panel, ""},
        {"btn_bg.png", 180, 64, {60, 150, 220}, Look::Button, ""},
        {"choose_role_under.png", 420, 80, {90, 80, 110}, Look::Panel, ""},
        {"choose_to_left.png", 80, 80, {230, 150, 30}, Look::RoundButton, "<"},
        {"choose_to_right.png", 80, 80, {230, 150, 30}, Look::RoundButton, ">"},
        {"btn_mission_play_2.png", 190, 76, {60, 170, 70}, Look::Button, "PLAY"},
        // upgrade panel: the detail strip places its confirm button by the top strip's width, so
        // the top strip is the wider one, which keeps name, price, coin and button apart
        // The close button fills the panel's top right corner. The free-coin button stays on the
        // page at (W - 100, 80) while the panel is up at (W / 2, 0.3 H): for every width from 960
        // its visible part lies right of x = 754 and below y = 104 of the panel, so the board
        // leaves that corner open (and the detail strip ends short of it).
        {"role_upgrade_banner_bg.png",
         860,
         320,
         {45, 50, 85},
         Look::Panel,
         "UPGRADE",
         {.closeX = 828, .closeY = 32, .closeR = 32, .notchW = 130, .notchH = 104}},
        {"upgrade_banner_top_bg.png", 800, 130, {30, 40, 70}, Look::Panel, ""},
        {"upgrade_banner_bottom_bg.png", 640, 90, {30, 40, 70}, Look::Panel, "", {.openRight = 40}},
        {"upgrade_small_icon_bg.png", 110, 110, {200, 170, 90}, Look::Panel, ""},
        // pop-up panels
        {"user_ui/suggest_bg.png", 520, 300, {50, 70, 130}, Look::Panel, "RATE THIS GAME", {.backing = 16}},
        {"user_ui/suggest_done.png", 360, 120, {60, 150, 90}, Look::Panel, "THANK YOU!", {.backing = 10}},
        {"user_ui/btn_ok.png", 140, 60, {60, 170, 70}, Look::Button, "OK"},
        {"user_ui/btn_no.png", 140, 60, {190, 70, 60}, Look::Button, "NO"},
        {"user_ui/btn_close_tip.png", 56, 56, {200, 50, 50}, Look::RoundButton, "X"},
        {"user_ui/advert_bg.png", 960, 640, {20, 20, 30}, Look::Plain, ""},
        // tools
        {"viewer_btn.png", 120, 46, {70, 90, 140}, Look::Button, ""},
        // end of battle: pause and result panels
        {"result_pasue.png", 560, 380, {50, 60, 90}, Look::Panel, "PAUSED", {.backing = 18}},
        {"result_win.png", 560, 380, {60, 120, 60}, Look::Panel, "VICTORY", {.backing = 18}},
        {"result_loose.png", 560, 380, {120, 40, 40}, Look::Panel, "DEFEAT", {.backing = 18}},
        {"result_loose_role_2.png", 560, 380, {60, 60, 130}, Look::Panel, "DEFEAT", {.backing = 18}},
        {"result_loose_role_3.png", 560, 380, {50, 110, 60}, Look::Panel, "DEFEAT", {.backing = 18}},
        {"btn_mission_bg.png", 160, 60, {200, 140, 40}, Look::Button, ""},
        // options page, opened from the title's gear or F1 anywhere
        {"options/btn_options.png", 64, 64, {90, 110, 140}, Look::RoundButton, "GEAR"},
        {"options/options_bg.png", 960, 640, {18, 22, 40}, Look::Plain, ""},
        {"options/btn_small.png", 90, 34, {70, 90, 140}, Look::Button, ""},
        {"options/btn_wide.png", 260, 40, {60, 150, 220}, Look::Button, ""},
        {"options/btn_row.png", 150, 32, {70, 90, 140}, Look::Button, ""},
    };
    return list;
}

const std::vector<CopiedFile>& copies() {
    static const std::vector<CopiedFile> list = {
        // The game's labels: a condensed bold face, narrow enough for every text to fit the
        // buttons and panels the game sizes for them.
        {"/usr/share/fonts/truetype/opendin/OSP-DIN.ttf", "font/Impact.ttf", "fonts-opendin"},
        {"/usr/share/doc/fonts-opendin/copyright", "font/LICENSE-OSP-DIN.txt", "fonts-opendin"},
    };
    return list;
}
