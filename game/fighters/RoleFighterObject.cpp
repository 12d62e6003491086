/*
 * Plays the hero's actions on one timeline. An action sets isMoveState, starts a named range and
 * usually registers a handler for its last frame; the handler clears isAttacking, which had kept
 * other attacks out, and goes back to waiting. Hits test isBeHited instead, so they can cut into
 * an attack. InitRoleFighter has to build the timeline first, since animation and speed calls do
 * nothing without one. Short-lived effects hang on the effect bone and run action sequences of
 * their own, independent of the timeline.
 */
#include "fighters/RoleFighterObject.h"

#include "fighters/HeroSkeleton.h"

#include "common/FrameName.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include <engine/actions.h>
#include <engine/audio.h>
#include <engine/bound_call.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/texture.h>

namespace {

constexpr const char* kSkeletonFile = "ytlds.csb";
constexpr int kTimelineTag = 100;
constexpr float kWaitSpeed = 0.5f;

// The states in which moveRun leaves the hero alone. Running is one of them, so a repeated call
// does not restart the stride; Waiting is not, so a run starts from there.
constexpr int kRefusedByMoveRun[] = {HeroState::Attack1Or4, HeroState::Attack2Or3, HeroState::Attack5,
                                     HeroState::Skill1,     HeroState::Skill2,     HeroState::Hurt,
                                     HeroState::Guard,      HeroState::Running,    HeroState::Skill4,
                                     HeroState::Skill5,     HeroState::Skill6,     HeroState::Skill7,
                                     HeroState::PunchSkill, HeroState::GroundSkill};
// The guard ends with DefenceEnd and the run with toWait, never by a last frame.
constexpr int kEndedByAttackEnd[] = {HeroState::Attack1Or4, HeroState::Attack2Or3, HeroState::Attack5,
                                     HeroState::Skill1,     HeroState::Skill2,     HeroState::Hurt,
                                     HeroState::Skill4,     HeroState::Skill5,     HeroState::Skill6,
                                     HeroState::Skill7,     HeroState::PunchSkill, HeroState::GroundSkill};

template <std::size_t N> bool inSet(const int (&set)[N], int code) {
    return std::find(std::begin(set), std::end(set), code) != std::end(set);
}

// Both ends are included: 1 to 18 gives 18 frames, and a last below first gives none. The sheet
// has to be loaded before its frames can be looked up by name.
std::vector<eng::SpriteFramePtr> sheetFrames(const char* plist, const char* prefix, int first, int last) {
    eng::frames().addSpriteFramesWithFile(plist);
    std::vector<eng::SpriteFramePtr> frames;
    for (int i = first; i <= last; ++i)
        frames.push_back(eng::frames().frameByName(frameName(prefix, i)));
    return frames;
}

struct RosterSkin {
    const char* bone;
    const char* picture; // inside the hero's folder
};

// Bone and picture. Heroes 2 and 3 take every row from their own folder, so they wear their
// swk01 picture on both upper bones; hero 1 takes the rows from swk03 on, at the top level.
constexpr RosterSkin kRosterSkins[] = {
    {"swk01", "swk01.png"}, {"swk02", "swk01.png"}, {"swk03", "swk03.png"}, {"swk04", "swk04.png"},
    {"swk05", "swk05.png"}, {"swk06", "swk06.png"}, {"swk07", "swk07.png"}, {"swk08", "swk08.png"},
    {"swk09", "swk09.png"}, {"swk10", "swk10.png"}, {"swk11", "swk11.png"}, {"swk12", "swk12.png"},
};

// Tx effects share one Spine file; the actions differ by animation and load scale.
constexpr const char* kTxJson = "effectNew/alpha_01_tx/tx.json";
constexpr const char* kTxAtlas = "effectNew/alpha_01_tx/tx.atlas";
// Child order of the shield, the charging effect and most skill effects, far above the 0 of the
// hit cut and the -1 of the running dust.
constexpr int kEffectZ = 666;

} // namespace

// Gives roleFighterSkeletonNode a valid target before InitRoleFighter runs. This skeleton is not a
// child of the hero, so m_detachedSkeleton has to hold it, and it has no timeline.
RoleFighterObject::RoleFighterObject() {
    m_detachedSkeleton = eng::SkeletonNode::create(heroSkeletonData(kSkeletonFile), kSkeletonFile);
    roleFighterSkeletonNode = m_detachedSkeleton.get();
}

RoleFighterObject::~RoleFighterObject() = default;

// With build set, creates skeleton, timeline, skins and permanent effects; without it, only
// changes the skins of the skeleton that is already there. The order matters: the skins need the
// new skeleton, and the effects need both its tx bone and roleTypeIndex.
void RoleFighterObject::InitRoleFighter(float x, float y, int heroType, bool build) {
    if (build) {
        // The position is cut to whole units toward zero, so 120.7 becomes 120, and the skeleton
        // is placed at the cut values.
        roleInitX = static_cast<int>(x);
        roleInitY = static_cast<int>(y);
        roleTypeIndex = heroType;

        // One read of the file serves the bones and the timeline.
        const auto data = heroSkeletonData(kSkeletonFile);
        auto skeleton = eng::SkeletonNode::create(data, kSkeletonFile);
        skeleton->setAnchor({0.0f, 0.5f});
        roleFighterSkeletonNode = skeleton.get();

        auto timeline = eng::Timeline::create(data, kSkeletonFile);
        timeline->setTag(kTimelineTag);
        timeline->setTimeSpeed(kWaitSpeed);
        actionTimeline = timeline.get();
        skeleton->runAction(timeline);

        isMoveState = HeroState::Waiting;
        playAnimation("wait", true);
        setSpeed(kWaitSpeed);

        addChild(skeleton, 6);
        // Released only now that roleFighterSkeletonNode points to the new skeleton; earlier, the
        // pointer would have been left dangling.
        m_detachedSkeleton.reset();
        roleEffectBone = skeleton->boneByName("tx");
        skeleton->setPosition(static_cast<float>(roleInitX), static_cast<float>(roleInitY));
    }

    // The skins follow the index argument even when build is false and the field keeps
    // the index the hero was built with.
    if (roleFighterSkeletonNode) {
        // Any type other than 2 or 3 is dressed like hero 1. For the swk03 row, type 2 loads
        // role2/swk03.png and type 1 loads swk03.png.
        const bool ownFolder = heroType == 2 || heroType == 3;
        const std::string folder = heroType == 2 ? "role2/" : heroType == 3 ? "role3/" : "";
        for (const RosterSkin& skin : kRosterSkins) {
            const std::string_view boneName = skin.bone;
            // Hero 1 keeps the skeleton file's own pictures on the two upper bones.
            if (!ownFolder && (boneName == "swk01" || boneName == "swk02")) continue;
            eng::Bone* bone = roleFighterSkeletonNode->boneByName(skin.bone);
            // A skeleton without this bone just goes without the picture; the remaining rows are
            // still applied.
            if (!bone) continue;
            auto picture = eng::Sprite::create(folder + skin.picture);
            if (ownFolder && boneName == "swk05") picture->setPosition(-10.0f, 0.0f);
            // Taken before the move below empties picture, because displaySkin has to be told
            // which node to show.
            eng::Node* shown = picture.get();
            bone->addSkin(std::move(picture));
            bone->displaySkin(shown, true);
        }
    }

    if (build) addRoleSpecialEffect();
}

// Never null: without a tx bone the effects hang on the skeleton, and without a skeleton on the
// hero itself. Effect positions are relative to whichever node is returned.
eng::Node* RoleFighterObject::effectParent() {
    if (roleEffectBone) return roleEffectBone;
    if (roleFighterSkeletonNode) return roleFighterSkeletonNode;
    return this;
}

// Creates the three effects that stay with the hero and are only shown and hidden: the charging
// sprite, the shield and the skeletal charging effect. Their handles are tested for null wherever
// they are used. Reads roleTypeIndex, so it has to run after InitRoleFighter has stored it.
void RoleFighterObject::addRoleSpecialEffect() {
    eng::Node* bone = effectParent();

    auto special = eng::Sprite::create("emptySprite.png");
    special->setAnchor({0.5f, 0.5f});
    special->stopAllActions();
    special->setPosition(0.0f, 60.0f);
    special->setScale(1.5f);
    bone->addChild(special);
    roleSpecialEffectSprite = special;

    auto defence = eng::SkeletonAnimation::createWithJsonFile("effectNew/dun_sc/dun.json",
                                                              "effectNew/dun_sc/dun.atlas", 0.5f);
    defence->setPosition(0.0f, 0.0f);
    defence->setAnimation(0, "idle", true);
    defence->setTimeScale(2.0f);
    bone->addChild(defence, kEffectZ);
    defence->setVisible(false);
    roleDefenceEffect = defence;

    auto chongNeng = eng::SkeletonAnimation::createWithJsonFile(kTxJson, kTxAtlas, 1.0f);
    chongNeng->setPosition(0.0f, -100.0f);
    chongNeng->setAnimation(0, "spell6", true);
    chongNeng->setTimeScale(1.0f);
    bone->addChild(chongNeng, kEffectZ);
    chongNeng->setVisible(false);
    roleChongNengEffect = chongNeng;

    const char* plist = "effect/hero2_sd1a.plist";
    const char* prefix = "hero2_sd1a_00";
    // Hero 2 has its own charging sheet, centred on the effect bone; the other heroes share one
    // that sits 60 units higher. Both supply frames 1 to 18.
    if (roleTypeIndex == 2) {
        special->setPosition(0.0f, 0.0f);
        plist = "effect/hero1_supereff.plist";
        prefix = "hero1_supereff_00";
    } else {
        special->setPosition(0.0f, 60.0f);
    }
    // 18 frames at 0.05 s make a loop of 0.9 s.
    auto animation = eng::Animation::create(sheetFrames(plist, prefix, 1, 18), 0.05);
    special->runAction(eng::RepeatForever::create(eng::Animate::create(animation)));
    // It keeps animating while hidden, so charging only has to show it.
    special->setVisible(false);
}

// --- common steps

void RoleFighterObject::stopChongNengA() {
    // Without charging there is no sound of ours to stop, and chongNengSoundId may hold an old id.
    // Actions call this before their own checks, so even a refused action ends the charging.
    // roleChongNengEffect is not touched here.
    if (!isChongNeng) return;
    eng::audio().stopEffect(static_cast<unsigned>(chongNengSoundId));
    isChongNeng = false;
    if (auto* s = roleSpecialEffectSprite.get()) s->setVisible(false);
}

// Like stopChongNengA, but hides the skeletal effect too. The flag has to be tested before that
// call, because the call clears it.
void RoleFighterObject::stopChongNengB() {
    if (!isChongNeng) return;
    stopChongNengA();
    if (auto* e = roleChongNengEffect.get()) e->setVisible(false);
}

// The common way back to waiting. It does not touch isAttacking, isRoleMove or isSkillLock, so
// callers clear those themselves. It registers no last-frame handler either, which is why the
// handlers check isMoveState before they change anything.
void RoleFighterObject::backToWaiting() {
    isBeHited = false;
    isSkill3Shot1 = false;
    isSkill3Shot2 = false;
    setSpeed(kWaitSpeed);
    isMoveState = HeroState::Waiting;
    playAnimation("wait", true);
}

// Does nothing until InitRoleFighter has built the timeline. The state is set separately by the
// caller, so the two have to be changed together.
void RoleFighterObject::playAnimation(const char* name, bool loop) {
    if (actionTimeline) actionTimeline->play(name, loop);
}

void RoleFighterObject::setSpeed(float speed) {
    if (actionTimeline) actionTimeline->setTimeSpeed(speed);
}

// The timeline, like the effects' sequences, can outlive the hero through its action entry.
void RoleFighterObject::setLastFrame(void (RoleFighterObject::*handler)()) {
    if (actionTimeline) actionTimeline->setLastFrameCallback(eng::whileAlive(this, handler));
}

void RoleFighterObject::playSound(const char* file) {
    // The hero's own sounds ignore the sound-effect setting.
    eng::audio().playEffect(file, false, 1.0f, 0.0f, 1.0f);
}

// Attaches a skeletal effect and returns it, but does not limit its life. The caller has to add
// the sequence that removes it, above all when loop is true and the animation has no end of its
// own.
std::shared_ptr<eng::SkeletonAnimation>
RoleFighterObject::addSkeletalEffect(const char* json, const char* atlas, float scale, eng::Vec2 at, int z,
                                     const char* animation, bool loop, float timeScale) {
    auto effect = eng::SkeletonAnimation::createWithJsonFile(json, atlas, scale);
    effect->setPosition(at);
    effect->setAnimation(0, animation, loop);
    effect->setTimeScale(timeScale);
    effectParent()->addChild(effect, z);
    return effect;
}

// Plays the frames loops times and then runs ending, which decides what becomes of the sprite. The
// time until then is frames x delay x loops: frames 8 to 23 at 0.03 s, played twice, take 16 x
// 0.03 x 2 = 0.96 s.
std::shared_ptr<eng::Sprite> RoleFighterObject::addFrameEffect(const char* plist, const char* prefix,
                                                               int first, int last, eng::Vec2 at, float scale,
                                                               double delay, int loops,
                                                               eng::ActionPtr ending) {
    auto animation = eng::Animation::create(sheetFrames(plist, prefix, first, last), delay, loops);
    auto effect = eng::Sprite::create("emptySprite.png");
    effect->setAnchor({0.5f, 0.5f});
    effect->stopAllActions();
    effect->setPosition(at);
    effect->setScale(scale);
    effectParent()->addChild(effect);
    effect->runAction(eng::Sequence::create(eng::Animate::create(animation), std::move(ending)));
    return effect;
}

namespace {
// A one-shot effect goes once it has played: a long battle would otherwise pile up a
// hit slash per hit and a dust puff per running stride.
void removeWhenPlayed(eng::SkeletonAnimation& effect) {
    // The time scale shortens or stretches the real playing time: a 1.2 s animation at scale 2 is
    // gone after 0.6 s. A scale of 0 or less gives 0, which avoids the division and removes the
    // effect at once.
    const double seconds = effect.timeScale() > 0 ? effect.animationDuration() / effect.timeScale() : 0;
    effect.runAction(eng::Sequence::create(eng::DelayTime::create(seconds), eng::RemoveSelf::create()));
}
} // namespace

void RoleFighterObject::addHitCutEffect() {
    auto effect = addSkeletalEffect("effectNew/common/hitCut.json", "effectNew/common/hitCut.atlas", 1.5f,
                                    {0.0f, 0.0f}, 0, "spell", false, 1.0f);
    removeWhenPlayed(*effect);
}

// --- actions

void RoleFighterObject::moveRun() {
    // Comes before the state check, so a refused run still ends the charging.
    stopChongNengB();
    if (inSet(kRefusedByMoveRun, isMoveState)) return;
    isRoleMove = true;
    isMoveState = HeroState::Running;
    playAnimation("quicklyrun", true);
    setSpeed(1.6f);
    // Fires at the end of every loop, so each stride leaves a puff of dust.
    setLastFrame(&RoleFighterObject::AddRunFog);
}

// Ends a run and nothing else: called during an attack, a guard or a hurt reaction, it returns and
// lets that action play on.
void RoleFighterObject::toWait() {
    if (isMoveState != HeroState::Running) return;
    setSpeed(kWaitSpeed);
    isAttacking = false;
    isRoleMove = false;
    backToWaiting();
}

// Shared body of the five normal attacks; the caller has already checked isAttacking. Attacks 1
// and 4 share a state code, as do 2 and 3, so norAtkStep is what tells them apart.
void RoleFighterObject::chainAttack(int step, int state, const char* sound, const char* animation,
                                    bool halfSpeed) {
    playSound(sound);
    isAttacking = true;
    isRoleMove = false;
    norAtkLianXu = 100;
    norAtkStep = step;
    isMoveState = state;
    playAnimation(animation, false);
    // With halfSpeed false the speed is left alone, so the kicks take over the 1.6 of a run or the
    // 0.5 of waiting.
    if (halfSpeed) setSpeed(0.5f);
    setLastFrame(&RoleFighterObject::AttackEnd);
}

// Charging ends even when the attack is then refused because another one is in progress.
void RoleFighterObject::normalAttack_1() {
    stopChongNengA();
    eng::logLine("hero", "isAttacking  = %d", static_cast<int>(isAttacking));
    if (isAttacking) return;
    chainAttack(1, HeroState::Attack1Or4, "sound/role1_attack_1.mp3", "attack1", true);
}

// Leaves charging alone, as normalAttack_3 does; the first, fourth and fifth attacks stop it.
void RoleFighterObject::normalAttack_2() {
    if (isAttacking) return;
    chainAttack(2, HeroState::Attack2Or3,
                roleTypeIndex == 3 ? "sound/role3/combo.ogg" : "sound/role1_attack_1.mp3", "attack2", true);
}

void RoleFighterObject::normalAttack_3() {
    if (isAttacking) return;
    chainAttack(3, HeroState::Attack2Or3,
                roleTypeIndex == 3 ? "sound/role3/combo.ogg" : "sound/role1_attack_2.mp3", "attack3", true);
}

void RoleFighterObject::normalAttack_4() {
    stopChongNengB();
    if (isAttacking) return;
    // The kicks keep whatever speed the previous move left (a run leaves them fast).
    chainAttack(4, HeroState::Attack1Or4, "sound/role1_attack_2.mp3", "attackleg1", false);
    auto effect = addSkeletalEffect("effectNew/acemonster_03tx/acemonster_03tx.json",
                                    "effectNew/acemonster_03tx/acemonster_03tx.atlas", 0.2f, {60.0f, -30.0f},
                                    kEffectZ, "attack_1", true, 1.5f);
    // The animation loops, so this sequence is what ends the effect: it fades for 1 s and is then
    // removed, whether or not the kick is still playing.
    effect->runAction(eng::Sequence::create(eng::FadeOut::create(1.0), eng::RemoveSelf::create()));
}

void RoleFighterObject::normalAttack_5() {
    stopChongNengB();
    if (isAttacking) return;
    chainAttack(5, HeroState::Attack5, "sound/role1_attack_2.mp3", "attackleg2", false);
}

// Follows the steps of chainAttack but leaves norAtkStep and norAtkLianXu as they were, as the
// other skills do.
void RoleFighterObject::attackSkill_1() {
    stopChongNengA();
    if (isAttacking) return;
    playSound("sound/role1_special_1.mp3");
    isAttacking = true;
    isRoleMove = false;
    isMoveState = HeroState::Skill1;
    playAnimation("roleskill1", false);
    setSpeed(0.5f);
    setLastFrame(&RoleFighterObject::AttackEnd);
}

void RoleFighterObject::attackSkill_2() {
    stopChongNengA();
    if (isAttacking) return;
    isAttacking = true;
    isRoleMove = false;
    isMoveState = HeroState::Skill2;
    // This range covers frames 0 to 24, so it plays the frames of attack1 and attack2 in one go.
    // AttackEnd therefore comes only after the second strike.
    playAnimation("roleskill2", false);
    setSpeed(0.5f);
    setLastFrame(&RoleFighterObject::AttackEnd);
}

// Sets isSkillLock, as skills 5 and 6 do; AttackEnd releases it. The effect runs 24 x 0.05 = 1.2 s
// and removes itself without touching the hero's state, so it may end before or after the move.
void RoleFighterObject::attackSkill_4() {
    stopChongNengB();
    if (isAttacking) return;
    isAttacking = true;
    isRoleMove = false;
    isSkillLock = true;
    isMoveState = HeroState::Skill4;
    playAnimation("legattack1", false);
    setSpeed(0.5f);
    setLastFrame(&RoleFighterObject::AttackEnd);
    addFrameEffect("peffect_5_4.plist", "peffect5_04", 1, 24, {120.0f, 30.0f}, 2.0f, 0.05, 1,
                   eng::CallFuncN::create(eng::whileAlive(this, &RoleFighterObject::removeSkillEffect)));
}

void RoleFighterObject::attackSkill_5() {
    stopChongNengB();
    if (isAttacking) return;
    isAttacking = true;
    isRoleMove = false;
    isSkillLock = true;
    isMoveState = HeroState::Skill5;
    playAnimation("armattack1", false);
    setSpeed(0.5f);
    setLastFrame(&RoleFighterObject::AttackEnd);
    // 29 frames at 0.065 s keep this effect up for about 1.9 s.
    addFrameEffect("boss217_sa2a.plist", "boss217_sa2a_00", 1, 29, {220.0f, 30.0f}, 2.0f, 0.065, 1,
                   eng::CallFuncN::create(eng::whileAlive(this, &RoleFighterObject::removeSkillEffect)));
}

void RoleFighterObject::attackSkill_6() {
    stopChongNengB();
    if (isAttacking) return;
    isAttacking = true;
    isRoleMove = false;
    isSkillLock = true;
    isMoveState = HeroState::Skill6;
    playAnimation("roteattack", false);
    setSpeed(1.0f);
    playSound("sound/guofu_08.mp3");
    setLastFrame(&RoleFighterObject::AttackEnd);
    // Whichever ends first, the timeline or the spin effect, returns the hero to waiting.
    addFrameEffect("hero3_sa1a.plist", "hero3_sa1a_00", 8, 23, {-50.0f, 0.0f}, 1.5f, 0.03, 2,
                   eng::CallFuncN::create(eng::whileAlive(this, &RoleFighterObject::Skill6_AttackEnd)));
}

// Does not take isSkillLock, unlike skills 4 to 6. The looping effect is ended by its own 1.2 s
// fade, not by AttackEnd.
void RoleFighterObject::attackSkill_7() {
    stopChongNengB();
    if (isAttacking) return;
    playSound("sound/guofu_08.mp3");
    isAttacking = true;
    isRoleMove = false;
    isMoveState = HeroState::Skill7;
    setSpeed(1.5f);
    playAnimation("attack5", false);
    setLastFrame(&RoleFighterObject::AttackEnd);
    auto effect = addSkeletalEffect(kTxJson, kTxAtlas, 1.0f, {0.0f, -100.0f}, kEffectZ, "spell5", true, 1.0f);
    roleSkillEffect = effect;
    effect->runAction(eng::Sequence::create(eng::FadeOut::create(1.2), eng::RemoveSelf::create()));
}

// Does not take isSkillLock either. The effect goes after 0.6 s on its own clock, while the hero
// returns to waiting when the timeline range ends.
void RoleFighterObject::attackPunchSkill() {
    stopChongNengB();
    if (isAttacking) return;
    playSound("sound/guofu_08.mp3");
    isAttacking = true;
    isRoleMove = false;
    isMoveState = HeroState::PunchSkill;
    setSpeed(0.5f);
    playAnimation("rolequickattack1", false);
    setLastFrame(&RoleFighterObject::AttackEnd);
    auto effect = addSkeletalEffect(kTxJson, kTxAtlas, 1.5f, {0.0f, -100.0f}, kEffectZ, "spell1", true, 1.0f);
    roleSkillEffect = effect;
    // The scale is already 1: the scale-to only times the effect's life.
    effect->runAction(eng::Sequence::create(eng::ScaleTo::create(0.6, 1.0f), eng::RemoveSelf::create()));
}

void RoleFighterObject::attackGroundSkill() {
    stopChongNengB();
    if (isAttacking) return;
    isAttacking = true;
    isRoleMove = false;
    isMoveState = HeroState::GroundSkill;
    setSpeed(0.5f);
    playAnimation("rolequickattack2", false);
    playSound("sound/guofu_08.mp3");
    setLastFrame(&RoleFighterObject::AttackEnd);
    // A one-shot timer: a move that goes nowhere for 0.5 s, then the ground effect. The timer
    // node stays attached.
    auto timer = eng::Sprite::create("emptySprite.png");
    // The timer hangs on the hero itself and not on the effect bone, as it shows nothing and only
    // has to run its sequence.
    addChild(timer);
    // The callback tests no state: once the timer has started, the ground effect appears after 0.5
    // s whatever the hero is doing by then, as long as the hero still exists.
    timer->runAction(eng::Sequence::create(
        eng::MoveTo::create(0.5, timer->position()),
        eng::CallFuncND::create(eng::whileAlive(this, &RoleFighterObject::addHeroSpecialMoveEffectByTime_1),
                                nullptr)));
}

// The guard also sets isAttacking, so attacks and skills are refused while it lasts, and moveRun
// refuses the Guard state. roleBeHited does not test isAttacking, so a hit can still replace the
// guard with the hurt reaction.
void RoleFighterObject::roleDefence() {
    stopChongNengA();
    if (isAttacking) return;
    isAttacking = true;
    isRoleMove = false;
    if (auto* e = roleDefenceEffect.get()) e->setVisible(true);
    isMoveState = HeroState::Guard;
    playAnimation("roledefence1", false);
    setSpeed(0.5f);
    // No handler of its own: the guard lasts until the button is released (DefenceEnd).
}

void RoleFighterObject::roleBeHited() {
    stopChongNengA();
    // A hit during the hurt animation changes nothing and does not restart it; backToWaiting
    // clears the flag when AttackEnd runs.
    if (isBeHited) return;
    playSound(roleTypeIndex == 3 ? "sound/role3/hurt.ogg" : "sound/hited_1.mp3");
    playSound("sound/hurt_2.mp3");
    isSkillLock = true;
    isBeHited = true;
    // isAttacking stays as it was: an interrupted attack stays "in progress" until the
    // hurt animation ends and AttackEnd clears it.
    isRoleMove = false;
    isMoveState = HeroState::Hurt;
    playAnimation("rolebehited2", false);
    setSpeed(0.5f);
    setLastFrame(&RoleFighterObject::AttackEnd);
    addHitCutEffect();
}

// isBeHited stays set afterwards, because AttackEnd does not reach backToWaiting from this state.
// Later calls of roleBeHited and roleDown therefore return early while the hero lies there.
void RoleFighterObject::roleDown() {
    stopChongNengA();
    if (isBeHited) return;
    playSound(roleTypeIndex == 3 ? "sound/hurt_wuqie_2.mp3" : "sound/hurt_guofu_2.mp3");
    isBeHited = true;
    isRoleMove = false;
    // Waiting is outside AttackEnd's set, so the hero stays lying in the last pose.
    isMoveState = HeroState::Waiting;
    setSpeed(0.1f);
    playAnimation("roledown", false);
    // In this state the handler only writes its log line.
    setLastFrame(&RoleFighterObject::AttackEnd);
    addHitCutEffect();
}

// The sound loops until it is stopped, so its id is kept for stopChongNengA and roleChongNengEnd.
void RoleFighterObject::roleChongNengBegin() {
    isChongNeng = true;
    if (auto* s = roleSpecialEffectSprite.get()) s->setVisible(true);
    if (auto* e = roleChongNengEffect.get()) e->setVisible(true);
    chongNengSoundId =
        static_cast<int>(eng::audio().playEffect("sound/role1_special_3_2.mp3", true, 1.0f, 0.0f, 1.0f));
}

// Does not test isChongNeng, so both effects are hidden even when stopChongNengA has already
// cleared the flag and left the skeletal one showing.
void RoleFighterObject::roleChongNengEnd() {
    eng::audio().stopEffect(static_cast<unsigned>(chongNengSoundId));
    isChongNeng = false;
    if (auto* s = roleSpecialEffectSprite.get()) s->setVisible(false);
    if (auto* e = roleChongNengEffect.get()) e->setVisible(false);
}

// --- end handlers

void RoleFighterObject::AttackEnd() {
    // The handler may be called when the action that registered it is no longer the current one.
    // Only the listed states are ended here, so a guard, a run or a waiting hero is left as it is.
    if (inSet(kEndedByAttackEnd, isMoveState)) {
        isSkillLock = false;
        isAttacking = false;
        isRoleMove = false;
        backToWaiting();
    }
    eng::logLine("hero", "isMoveState  = %d", isMoveState);
}

// Acts only while the guard is still the current state; if a hit has replaced it, the hurt
// reaction plays on and ends through AttackEnd.
void RoleFighterObject::DefenceEnd() {
    if (isMoveState != HeroState::Guard) return;
    isAttacking = false;
    isRoleMove = false;
    backToWaiting();
    if (auto* e = roleDefenceEffect.get()) e->setVisible(false);
}

void RoleFighterObject::Skill6_AttackEnd(eng::Node* node) {
    // Once AttackEnd has already ended the skill, the finished effect simply stays.
    if (isMoveState != HeroState::Skill6) return;
    // The spin effect finished first: it is removed and the hero waits. Should AttackEnd be called
    // after this, it finds Waiting and resets nothing.
    if (node) node->removeFromParent();
    isSkillLock = false;
    isAttacking = false;
    isRoleMove = false;
    backToWaiting();
}

// Registered by moveRun for the end of each loop. The state check keeps a call that comes after
// the run has ended from leaving dust.
void RoleFighterObject::AddRunFog() {
    if (isMoveState != HeroState::Running) return;
    auto fog = addSkeletalEffect("effectNew/runFog/runFog.json", "effectNew/runFog/runFog.atlas", 1.5f,
                                 {0.0f, -100.0f}, -1, "spell", false, 1.0f);
    removeWhenPlayed(*fog);
}

// Removes the sprite whose sequence has ended. It changes no state, so it can come long after the
// skill is over.
void RoleFighterObject::removeSkillEffect(eng::Node* node) {
    if (node) node->removeFromParent();
}

// Ignores both arguments, which are there only to fit the callback's signature. The looping effect
// is removed after 0.5 s, about 1 s after attackGroundSkill began.
void RoleFighterObject::addHeroSpecialMoveEffectByTime_1(eng::Node*, void*) {
    auto effect = addSkeletalEffect(kTxJson, kTxAtlas, 1.0f, {0.0f, -100.0f}, kEffectZ, "spell3", true, 1.0f);
    roleSkillEffect = effect;
    effect->runAction(eng::Sequence::create(eng::ScaleTo::create(0.5, 1.0f), eng::RemoveSelf::create()));
}
