/*
 * Names the battle controls and ties them to the touch layout, the keyboard and the gamepad. One
 * table, indexed by control number, supplies the words for the store, the options page and the
 * player, while the layout and the bindings are built afresh on each call. The bindings contain
 * the layout, so one call to battleControlBindings gives all three ways of input, and each of them
 * reaches every control.
 */
#include "battle/input_bindings.h"

#include <iterator>

namespace {

struct ControlWords {
    const char* key;   // in store keys and dumps
    const char* title; // on the options page
    const char* words; // what it does, in the player's words
};

// In BattleControl's order.
constexpr ControlWords kControlWords[] = {
    {"up", "Up", "walk up"},          {"down", "Down", "walk down"},    {"left", "Left", "walk left"},
    {"right", "Right", "walk right"}, {"attack", "Attack", "attack"},   {"skill1", "Skill 1", "skill 1"},
    {"skill2", "Skill 2", "skill 2"}, {"skill3", "Skill 3", "skill 3"}, {"skill4", "Skill 4", "skill 4"},
    {"guard", "Guard", "guard"},      {"charge", "Charge", "charge"},   {"pause", "Pause", "pause"},
};
// Catches a missing or extra row but not two rows swapped, which would give controls each other's
// names and store keys.
static_assert(std::size(kControlWords) == BattleControl::Count, "one row per control");

// The range check comes before the table is indexed, so an unknown control yields null instead of
// a read outside it. The rows are constants, so the pointers handed out stay valid.
const ControlWords* wordsOf(eng::ControlId control) {
    if (control < 0 || control >= BattleControl::Count) return nullptr;
    return &kControlWords[control];
}

} // namespace

// An unknown control gives an empty string here, while the key and the title give null, which
// their callers have to test for.
const char* battleControlName(eng::ControlId control) {
    const ControlWords* w = wordsOf(control);
    return w ? w->words : "";
}

const char* battleControlKey(eng::ControlId control) {
    const ControlWords* w = wordsOf(control);
    return w ? w->key : nullptr;
}

const char* battleControlTitle(eng::ControlId control) {
    const ControlWords* w = wordsOf(control);
    return w ? w->title : nullptr;
}

// The numbers in the button names don't follow the skills: Skill4 sits on btn_new_atk_skill_1. Go
// by the control on the left of each row.
eng::ControlLayout battleControlLayout() {
    using C = BattleControl;
    namespace n = battle_names;
    eng::ControlLayout layout;
    layout.joystick = n::rockerThumb;
    layout.up = C::Up;
    layout.down = C::Down;
    layout.left = C::Left;
    layout.right = C::Right;
    layout.buttons = {
        {C::Attack, n::btn_new_atk_normor},
        {C::Skill1, n::btn_new_skill_qigong},
        {C::Skill2, n::btn_new_atk_skill_2},
        {C::Skill3, n::btn_new_atk_skill_3},
        {C::Skill4, n::btn_new_atk_skill_1},
        {C::Guard, n::btn_defence},
        {C::Charge, n::btn_enegy},
        // The pause button acts on release.
        {C::Pause, n::btn_new_pause, true},
    };
    return layout;
}

eng::ControlBindings battleControlBindings() {
    using C = BattleControl;
    eng::ControlBindings b;
    b.layout = battleControlLayout();
    // Several keys may share a control, as both W and Up walk up.
    b.keys = {
        {"Up", C::Up},     {"W", C::Up},     {"Down", C::Down},   {"S", C::Down},
        {"Left", C::Left}, {"A", C::Left},   {"Right", C::Right}, {"D", C::Right},
        {"J", C::Attack},  {"U", C::Skill1}, {"I", C::Skill2},    {"O", C::Skill3},
        {"P", C::Skill4},  {"K", C::Guard},  {"L", C::Charge},    {"Escape", C::Pause},
    };
    b.padButtons = {
        {"dpup", C::Up},
        {"dpdown", C::Down},
        {"dpleft", C::Left},
        {"dpright", C::Right},
        {"a", C::Attack},
        {"x", C::Skill1},
        {"y", C::Skill2},
        {"b", C::Skill3},
        {"rightshoulder", C::Skill4},
        {"leftshoulder", C::Guard},
        {"start", C::Pause},
    };
    // Charge is the one control missing from the pad buttons, because it sits on a trigger, which
    // has a list of its own.
    b.padTriggers = {{"righttrigger", C::Charge}};
    return b;
}
