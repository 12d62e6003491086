// The seven action buttons: they act the moment a finger lands (began).
#include <engine/button.h>
#include <engine/log.h>
#include <engine/sprite.h>

#include "battle/NewGamePage.h"
#include "battle/ProgressView.h"
#include "battle/state.h"
#include "fighters/RoleFighterObject.h"
#include "fighters/RoleSkill.h"
#include "profile/DataRole.h"

namespace {

// The hero is down and the battle lost: the controls must not stand him up behind the panel.
bool heroIsDown() {
    // Life below 1 counts as down, so a value of exactly 1 still fights. Every handler here asks
    // this before it looks at the touch phase, so a release is ignored as well once the hero has
    // fallen.
    return bs.life_NewRole < 1;
}

// Call it after every change to bs.enegy_NewRole: the bar keeps its own copy of the value and
// clamps it to its total.
void showEnergy() {
    bs.blueNewEnegy_pProgressView->setCurrentProgress(static_cast<float>(bs.enegy_NewRole));
}

struct BeamRow {
    const char* plist;
    const char* picture;
    const char* prefix;
    int frames;
    float delay;
    int yOffset;
};

// Hero 2 takes the second row and hero 3 the third; every other index falls back to the first, so
// the lookup cannot leave the table.
const BeamRow& beamOf(int hero) {
    static const BeamRow rows[3] = {
        {"effect/hero1_sb2a.plist", "effect/hero1_sb2a.png", "hero1_sb2a_00", 20, 0.06f, 0},
        {"effect/boss205_sa1a.plist", "effect/boss205_sa1a.png", "boss205_sa1a_00", 46, 0.03f, -260},
        {"effect/boss212_sa1a.plist", "effect/boss212_sa1a.png", "boss212_sa1a_00", 51, 0.03f, -150},
    };
    return rows[hero == 2 ? 1 : hero == 3 ? 2 : 0];
}

} // namespace

// Enabling follows energy alone, so it must be refreshed after each spend. With 160 energy all
// four are on; once 150 is spent, the remaining 10 turns all four off.
void NewGamePage::updateAllButtonState() {
    bs.btn_new_skill_qigong->setEnabled(bs.enegy_NewRole >= 150);
    bs.btn_new_atk_skill_2->setEnabled(bs.enegy_NewRole >= 25);
    bs.btn_new_atk_skill_1->setEnabled(bs.enegy_NewRole >= 25);
    bs.btn_new_atk_skill_3->setEnabled(bs.enegy_NewRole >= 50);
}

void NewGamePage::btnSNormalCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (heroIsDown()) return;
    if (touchPhase != eng::TouchPhase::Began) return;
    RoleFighterObject& role = *bs.roleGameFighter;
    eng::logLine("battle", "roleGameFighter->norAtkLianXu = %d", role.norAtkLianXu);
    // A negative norAtkLianXu means no chain is running, so the press opens with the first attack
    // whatever norAtkStep still holds.
    if (role.norAtkLianXu < 0) {
        role.normalAttack_1();
        return;
    }
    // norAtkStep names the last step done and the press plays the next: step 2 leads to
    // normalAttack_3. Any value outside 1 to 4, such as 5 after the last blow, starts the chain
    // over.
    switch (role.norAtkStep) {
    case 1:
        role.normalAttack_2();
        break;
    case 2:
        role.normalAttack_3();
        break;
    case 3:
        role.normalAttack_4();
        break;
    case 4:
        role.normalAttack_5();
        break;
    default:
        role.normalAttack_1();
        break;
    }
}

void NewGamePage::btnRoleSkill_1_Callback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (heroIsDown()) return;
    if (touchPhase != eng::TouchPhase::Began) return;
    RoleFighterObject& role = *bs.roleGameFighter;
    // The button's enabled state knows nothing of a running attack, so that is refused here,
    // before any energy is taken.
    if (bs.enegy_NewRole < 150 || role.isAttacking) return;
    bs.enegy_NewRole -= 150;
    showEnergy();
    updateAllButtonState();
    role.attackSkill_1();

    // The beam: positioned from the hero and its facing, flipped when facing left.
    eng::Node* hero = role.roleFighterSkeletonNode;
    const int heroIndex = DataRole::role_choose_index;
    const BeamRow& row = beamOf(heroIndex);
    // Facing is read from the skeleton's horizontal scale, compared exactly: only 1 is right, and
    // any other scale is taken as left.
    const bool right = hero->scaleX() == 1;
    // The offsets differ by side because the beam picture is placed, not mirrored about the hero.
    // Hero 1 standing at x 1000 gets 370 when facing right and -2200 when facing left.
    const float offset =
        right ? (heroIndex == 3 ? -500.0f : -630.0f) : (heroIndex == 3 ? -3700.0f : -3200.0f);
    const int x = static_cast<int>(hero->positionX() + offset);
    // The row's offset is added after truncation to int: for hero 2 at y 300 this gives 520 - 260
    // = 260.
    const int y = static_cast<int>(hero->positionY() + 220) + row.yOffset;
    auto beam = std::make_shared<RoleSkill>();
    beam->init();
    beam->initAnimationSkill(static_cast<float>(x), static_cast<float>(y), row.plist, row.picture, row.prefix,
                             row.frames, 21, false, 0, 0, 6, 100, row.delay);
    if (!right && beam->roleSkill_Sprite) beam->roleSkill_Sprite->setFlipX(true);
    // The list and the node tree both hold the beam, so taking it out of one alone does not free
    // it.
    bs.roleNewGameSkillList.push_back(beam);
    addChild(beam, 666);
}

void NewGamePage::btnRoleSkill_2_Callback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (heroIsDown()) return;
    if (touchPhase != eng::TouchPhase::Began) return;
    RoleFighterObject& role = *bs.roleGameFighter;
    if (bs.enegy_NewRole < 25 || role.isAttacking) return;
    bs.enegy_NewRole -= 25;
    showEnergy();
    role.attackSkill_2();
    updateAllButtonState();
}

void NewGamePage::btnRoleSkill_3_Callback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (heroIsDown()) return;
    if (touchPhase != eng::TouchPhase::Began) return;
    RoleFighterObject& role = *bs.roleGameFighter;
    // Both checks come before the spend, so a refused press costs nothing.
    if (bs.enegy_NewRole < 25 || role.isAttacking) return;
    bs.enegy_NewRole -= 25;
    showEnergy();
    // The hero's type picks the move, while the price of 25 is the same for all of them.
    if (role.roleTypeIndex == 1)
        role.attackSkill_4();
    else if (role.roleTypeIndex == 2)
        role.attackSkill_5();
    else if (role.roleTypeIndex == 3)
        role.attackSkill_7();
    updateAllButtonState();
}

void NewGamePage::btnRoleSkill_6_Callback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (heroIsDown()) return;
    if (touchPhase != eng::TouchPhase::Began) return;
    RoleFighterObject& role = *bs.roleGameFighter;
    if (bs.enegy_NewRole >= 25 && !role.isAttacking) {
        bs.enegy_NewRole -= 25;
        showEnergy();
        if (role.roleTypeIndex == 1)
            role.attackPunchSkill();
        else if (role.roleTypeIndex == 2)
            role.attackGroundSkill();
        else if (role.roleTypeIndex == 3)
            role.attackSkill_6();
    }
    // Outside the condition, so even a refused press brings the buttons back in line with the
    // energy.
    updateAllButtonState();
}

// Guarding lasts as long as the finger: began raises it and ended lowers it, while other phases
// change nothing. It costs no energy here and does not check for a running attack.
void NewGamePage::btnDefenceCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (heroIsDown()) return;
    if (touchPhase == eng::TouchPhase::Began)
        bs.roleGameFighter->roleDefence();
    else if (touchPhase == eng::TouchPhase::Ended)
        bs.roleGameFighter->DefenceEnd();
}

// Held like the guard: charging starts on began and stops on ended.
void NewGamePage::btnChongNengCallback(eng::Node*, eng::TouchPhase touchPhase, eng::Node*) {
    if (heroIsDown()) return;
    if (touchPhase == eng::TouchPhase::Began)
        bs.roleGameFighter->roleChongNengBegin();
    else if (touchPhase == eng::TouchPhase::Ended)
        bs.roleGameFighter->roleChongNengEnd();
}
