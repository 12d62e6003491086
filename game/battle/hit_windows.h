// The hero's hit windows: absolute frame numbers of its animation timeline, which holds all
// of its actions one after another.
#pragma once

#include <vector>

// Both ends included.
struct FrameWindow {
    int first = 0;
    int last = 0;
};

enum class MeleeDamage { Normal, Skill1, Skill3 };

struct MeleeWindow {
    FrameWindow frames;
    MeleeDamage damage = MeleeDamage::Normal;
    float factor = 1;
};

// A skill's own box, the same size for the hero and the enemy.
struct SkillBoxRow {
    int state = 0; // a HeroState code
    double w = 0;
    double h = 0;
    std::vector<FrameWindow> windows;
    MeleeDamage damage = MeleeDamage::Normal;
    int kind = 1;
};

bool within(int frame, const FrameWindow& w);
const std::vector<MeleeWindow>& meleeWindows();
const std::vector<FrameWindow>& propWindows();
const std::vector<SkillBoxRow>& skillBoxes();
float damageOf(MeleeDamage d);
// The hero states whose melee windows and prop windows apply.
bool isMeleeState(int state);
