// The hero: one bone skeleton ("ytlds.csb") with its animation timeline, reskinned per
// roster index, and the integer state machine the battle reads (isMoveState).
//
// Ownership: the skeleton is a child of the hero, bones and effects are children of the
// skeleton; the timeline lives in the skeleton's action entry. The pointers below do not
// own. Effects that other code may remove (the roster page clears the effect bone, skill
// effects remove themselves) are weak handles.
// Callbacks: every end handler runs from the timeline's last-frame callback or from an
// effect's action sequence, and first checks the state code it belongs to, so a late
// call of an interrupted action does nothing.
#pragma once

#include <memory>

#include <engine/actions.h>
#include <engine/node.h>
#include <engine/skeleton_node.h>
#include <engine/spine.h>
#include <engine/sprite.h>

// The codes of isMoveState. The battle reads them for hits and moves, the overlay and the
// built-in player for what they show and decide; dumps and logs print them as numbers.
// Each is named after the actions that enter it (normalAttack_1 and _4 share one).
namespace HeroState {
// Also the code of a hero lying down after roleDown, in its last pose.
inline constexpr int Waiting = 0;
inline constexpr int Attack1Or4 = 5;
inline constexpr int Attack2Or3 = 6;
// The chain's finisher: what it hits falls where it stands.
inline constexpr int Attack5 = 7;
inline constexpr int Skill1 = 8;
inline constexpr int Skill2 = 9;
inline constexpr int Hurt = 11;
inline constexpr int Guard = 12;
// No enemy blow or shot hurts the hero in the codes above this one.
inline constexpr int Running = 19;
inline constexpr int Skill4 = 21;
inline constexpr int Skill5 = 22;
inline constexpr int Skill6 = 23;
inline constexpr int Skill7 = 25;
inline constexpr int PunchSkill = 26;
inline constexpr int GroundSkill = 27;
} // namespace HeroState

class RoleFighterObject : public eng::Node {
public:
    RoleFighterObject();
    ~RoleFighterObject() override;

    void InitRoleFighter(float x, float y, int roleTypeIndex, bool build);
    void addRoleSpecialEffect();

    // --- actions
    void moveRun();
    void toWait();
    void normalAttack_1();
    void normalAttack_2();
    void normalAttack_3();
    void normalAttack_4();
    void normalAttack_5();
    void attackSkill_1();
    void attackSkill_2();
    void attackSkill_4();
    void attackSkill_5();
    void attackSkill_6();
    void attackSkill_7();
    void attackPunchSkill();
    void attackGroundSkill();
    void roleDefence();
    void roleBeHited();
    void roleDown();
    void roleChongNengBegin();
    void roleChongNengEnd();

    // --- end handlers
    void AttackEnd();
    void DefenceEnd();
    void Skill6_AttackEnd(eng::Node* node);
    void AddRunFog();
    void removeSkillEffect(eng::Node* node);
    void addHeroSpecialMoveEffectByTime_1(eng::Node* node, void* data);

    const char* typeName() const override { return "RoleFighterObject"; }

    int chongNengSoundId = 0;
    int roleTypeIndex = 1;
    int roleInitX = 0;
    int roleInitY = 0;
    int norAtkLianXu = 0;
    int norAtkStep = 0;
    bool isSkillLock = false;
    bool isAttacking = false;
    bool isRoleMove = false;
    bool isChongNeng = false;
    bool isBeHited = false;
    bool isSkill3Shot1 = false;
    bool isSkill3Shot2 = false;
    eng::Bone* roleEffectBone = nullptr;
    eng::SkeletonNode* roleFighterSkeletonNode = nullptr;
    eng::Timeline* actionTimeline = nullptr;
    eng::NodeRef<eng::Sprite> roleSpecialEffectSprite;
    eng::NodeRef<eng::SkeletonAnimation> roleDefenceEffect;
    eng::NodeRef<eng::SkeletonAnimation> roleChongNengEffect;
    eng::NodeRef<eng::SkeletonAnimation> roleSkillEffect;
    // A HeroState code.
    int isMoveState = HeroState::Waiting;

private:
    // One step of the normal-attack chain after its guards: sound, attack on, the chain
    // window, state and animation (at half speed unless the step keeps the speed it finds).
    void chainAttack(int step, int state, const char* sound, const char* animation, bool halfSpeed);
    void stopChongNengA();
    void stopChongNengB();
    void backToWaiting();
    void playAnimation(const char* name, bool loop);
    void setSpeed(float speed);
    void setLastFrame(void (RoleFighterObject::*handler)());
    void playSound(const char* file);
    // The effects' parent: the effect bone, or the body when the skeleton file lacks one.
    eng::Node* effectParent();
    // Default z is 0, as for any child added without one.
    std::shared_ptr<eng::SkeletonAnimation> addSkeletalEffect(const char* json, const char* atlas,
                                                              float scale, eng::Vec2 at, int z,
                                                              const char* animation, bool loop,
                                                              float timeScale);
    // Plays frames first..last of the sheet, then runs `ending` on the effect.
    std::shared_ptr<eng::Sprite> addFrameEffect(const char* plist, const char* prefix, int first, int last,
                                                eng::Vec2 at, float scale, double delay, int loops,
                                                eng::ActionPtr ending);
    void addHitCutEffect();

    // The constructor's skeleton hangs nowhere; this keeps it alive until InitRoleFighter
    // replaces it with the one it attaches.
    std::shared_ptr<eng::SkeletonNode> m_detachedSkeleton;
};
