// How keys, controllers and the built-in player reach the battle: as virtual fingers on its
// joystick knob and buttons (eng::VirtualControls), which they find by node name. The
// battle names those nodes with the names below (setup.cpp, HRocker.cpp), so a rename here
// is a rename for the screen, the keyboard and the pad at once.
#pragma once

#include <engine/virtual_controls.h>

namespace battle_names {
inline constexpr const char* rockerThumb = "rockerThumb";
inline constexpr const char* btn_new_pause = "btn_new_pause";
inline constexpr const char* btn_new_atk_normor = "btn_new_atk_normor";
inline constexpr const char* btn_new_skill_qigong = "btn_new_skill_qigong";
inline constexpr const char* btn_new_atk_skill_1 = "btn_new_atk_skill_1";
inline constexpr const char* btn_new_atk_skill_2 = "btn_new_atk_skill_2";
inline constexpr const char* btn_new_atk_skill_3 = "btn_new_atk_skill_3";
inline constexpr const char* btn_defence = "btn_defence";
inline constexpr const char* btn_enegy = "btn_enegy";
} // namespace battle_names

// The battle's controls as eng::VirtualControls numbers them.
struct BattleControl {
    enum : eng::ControlId {
        Up,
        Down,
        Left,
        Right,
        Attack,
        Skill1,
        Skill2,
        Skill3,
        Skill4,
        Guard,
        Charge,
        Pause,
        Count
    };
};

// What a control does, in the player's words ("attack", "skill 1"); empty for no control.
const char* battleControlName(eng::ControlId control);
// The control's name in the options' store keys and dumps ("attack", "skill1"), and the
// words the options page shows for it ("Attack", "Skill 1"); null for an id out of range.
const char* battleControlKey(eng::ControlId control);
const char* battleControlTitle(eng::ControlId control);

// Which node each control presses.
eng::ControlLayout battleControlLayout();
// The layout with the keys and controller inputs of the README's Controls table.
eng::ControlBindings battleControlBindings();
