// The player's progress, stats, coins and sound switches as static fields, each saved under a
// key equal to its name in the engine's settings store. Never instantiated: scenes load it when
// they are built, change the fields in place and save right after a change that must survive.
// Only the game thread touches these fields; host callbacks reach them through Engine::post.
#pragma once

#include <functional>
#include <string_view>

#include <array>
#include <string>
#include <vector>

class DateSave {
public:
    DateSave() = delete;

    // Fills the price tables, then reloads every saved field; unsaved changes are lost.
    static void getData();
    // Writes every saved field through the store's setters; committing is the engine's job.
    static void saveData();
    // Visits every saved field in load order (for inspection); exactly one pointer is set.
    static void
    forEachField(const std::function<void(std::string_view key, const int* number, const bool* flag)>& visit);

    // Opens the next mission after a win, saving only when something changes.
    static void unlockNextMissionAfterWin();

    // Joins the values with '|' and stores the text under key.
    static void setValueVectorForKey(const std::vector<std::string>& values, const std::string& key);
    // Splits the text under key at every '|'; empty pieces are kept.
    static std::vector<std::string> getValueVectorByKey(const std::string& key);

    // Balance of a fresh profile, also what a reward adds to when the key is absent.
    static constexpr int startingMoney = 5000;

    // True once getData has run in this process, so the fields mirror the store.
    static inline bool isLoaded = false;

    static inline int role1_life = 200;
    static inline int role1_attack = 50;
    static inline int role1_defence = 2;
    static inline int role2_life = 200;
    static inline int role2_attack = 50;
    static inline int role2_defence = 2;
    static inline int role3_life = 200;
    static inline int role3_attack = 50;
    static inline int role3_defence = 2;
    static inline int money = startingMoney;
    static inline int roleNumber = 1;
    static inline int unlockBigStageNumber = 1;
    static inline int unlockLittleMissionNumber = 1;
    static inline int nowPlayBigStageNumber = 1;
    static inline int nowPlayLittleMissionNumber = 1;

    static inline bool isRole1_unlock = false;
    static inline int role1_power_level = 1;
    static inline int role1_normorAttack_level = 1;
    static inline int role1_defence_level = 1;
    static inline int role1_specialAttack_1_level = 1;
    static inline int role1_specialAttack_2_level = 1;
    static inline int role1_specialAttack_3_level = 1;

    static inline bool isRole2_unlock = false;
    static inline int role2_power_level = 1;
    static inline int role2_normorAttack_level = 1;
    static inline int role2_defence_level = 1;
    static inline int role2_specialAttack_1_level = 1;
    static inline int role2_specialAttack_2_level = 1;
    static inline int role2_specialAttack_3_level = 1;

    static inline bool isRole3_unlock = false;
    static inline int role3_power_level = 1;
    static inline int role3_normorAttack_level = 1;
    static inline int role3_defence_level = 1;
    static inline int role3_specialAttack_1_level = 1;
    static inline int role3_specialAttack_2_level = 1;
    static inline int role3_specialAttack_3_level = 1;

    static inline bool isPlayEffect = true;
    static inline bool isPlayBMG = true;

    static inline int role1_specialAttack_4_level = 1;
    static inline int role2_specialAttack_4_level = 1;
    static inline int role3_specialAttack_4_level = 1;

    // Upgrade prices, in memory only: going from level L to L + 1 costs entry L - 1.
    // Empty until getData fills them.
    static inline std::array<int, 5> role1_power_money{};
    static inline std::array<int, 5> role2_power_money{};
    static inline std::array<int, 5> role3_power_money{};
    static inline std::array<int, 5> role1_normorAttack_money{};
    static inline std::array<int, 5> role2_normorAttack_money{};
    static inline std::array<int, 5> role3_normorAttack_money{};
    static inline std::array<int, 3> role1_specialAttack_1_money{};
    static inline std::array<int, 3> role2_specialAttack_1_money{};
    static inline std::array<int, 3> role3_specialAttack_1_money{};
    static inline std::array<int, 3> role1_specialAttack_2_money{};
    static inline std::array<int, 3> role2_specialAttack_2_money{};
    static inline std::array<int, 3> role3_specialAttack_2_money{};
    static inline std::array<int, 4> role1_specialAttack_3_money{};
    static inline std::array<int, 4> role2_specialAttack_3_money{};
    static inline std::array<int, 4> role3_specialAttack_3_money{};
    static inline std::array<int, 4> role1_specialAttack_4_money{};
    static inline std::array<int, 4> role2_specialAttack_4_money{};
    static inline std::array<int, 4> role3_specialAttack_4_money{};
};
