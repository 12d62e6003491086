/*
 * Moves the player's progress between DateSave's static fields and the engine's settings store.
 * One constexpr table ties each key to its field and its default, and loading, saving and visiting
 * all walk that table, so a new saved field needs a row there. The price tables are constants
 * filled on load and are never saved. A win goes through the unlock step, which compares the
 * mission just played with the furthest one open and saves when it moves the limit. Two helpers
 * keep a list of strings under one key as text joined with '|'.
 */
#include "profile/DateSave.h"

#include <span>
#include <string_view>

#include "engine/engine.h"
#include "engine/kv_store.h"
#include "profile/SavedField.h"

namespace {

using profile::boolField;
using profile::intField;
using profile::load;
using profile::save;
using profile::SavedField;

using D = DateSave;

// Load order. The save writes the three trailing fourth-special levels first.
constexpr std::array fields{
    intField("role1_life", &D::role1_life, 200),
    intField("role1_attack", &D::role1_attack, 50),
    intField("role1_defence", &D::role1_defence, 2),
    intField("role2_life", &D::role2_life, 200),
    intField("role2_attack", &D::role2_attack, 50),
    intField("role2_defence", &D::role2_defence, 2),
    intField("role3_life", &D::role3_life, 200),
    intField("role3_attack", &D::role3_attack, 50),
    intField("role3_defence", &D::role3_defence, 2),
    intField("money", &D::money, D::startingMoney),
    intField("roleNumber", &D::roleNumber, 1),
    intField("unlockBigStageNumber", &D::unlockBigStageNumber, 1),
    intField("unlockLittleMissionNumber", &D::unlockLittleMissionNumber, 1),
    intField("nowPlayBigStageNumber", &D::nowPlayBigStageNumber, 1),
    intField("nowPlayLittleMissionNumber", &D::nowPlayLittleMissionNumber, 1),
    boolField("isRole1_unlock", &D::isRole1_unlock, false),
    intField("role1_power_level", &D::role1_power_level, 1),
    intField("role1_normorAttack_level", &D::role1_normorAttack_level, 1),
    intField("role1_defence_level", &D::role1_defence_level, 1),
    intField("role1_specialAttack_1_level", &D::role1_specialAttack_1_level, 1),
    intField("role1_specialAttack_2_level", &D::role1_specialAttack_2_level, 1),
    intField("role1_specialAttack_3_level", &D::role1_specialAttack_3_level, 1),
    boolField("isRole2_unlock", &D::isRole2_unlock, false),
    intField("role2_power_level", &D::role2_power_level, 1),
    intField("role2_normorAttack_level", &D::role2_normorAttack_level, 1),
    intField("role2_defence_level", &D::role2_defence_level, 1),
    intField("role2_specialAttack_1_level", &D::role2_specialAttack_1_level, 1),
    intField("role2_specialAttack_2_level", &D::role2_specialAttack_2_level, 1),
    intField("role2_specialAttack_3_level", &D::role2_specialAttack_3_level, 1),
    boolField("isRole3_unlock", &D::isRole3_unlock, false),
    intField("role3_power_level", &D::role3_power_level, 1),
    intField("role3_normorAttack_level", &D::role3_normorAttack_level, 1),
    intField("role3_defence_level", &D::role3_defence_level, 1),
    intField("role3_specialAttack_1_level", &D::role3_specialAttack_1_level, 1),
    intField("role3_specialAttack_2_level", &D::role3_specialAttack_2_level, 1),
    intField("role3_specialAttack_3_level", &D::role3_specialAttack_3_level, 1),
    boolField("isPlayEffect", &D::isPlayEffect, true),
    boolField("isPlayBMG", &D::isPlayBMG, true),
    intField("role1_specialAttack_4_level", &D::role1_specialAttack_4_level, 1),
    intField("role2_specialAttack_4_level", &D::role2_specialAttack_4_level, 1),
    intField("role3_specialAttack_4_level", &D::role3_specialAttack_4_level, 1),
};
// Counts the rows that saveData writes ahead of the others. The asserts below stop the build if a
// row is added or the tail moves, since the split in saveData goes by position and not by key.
constexpr std::size_t fourthSpecialCount = 3;
static_assert(fields.size() == 41);
static_assert(fields[fields.size() - fourthSpecialCount].key == "role1_specialAttack_4_level");

// Entry L - 1 pays for going from level L to L + 1, so hero 1's power upgrade from level 2 to 3
// costs entry 1, which is 500. Until this has run the arrays hold zeros.
void fillPriceTables() {
    D::role1_power_money = {100, 500, 1000, 2000, 5000};
    D::role2_power_money = {100, 500, 1000, 2000, 5000};
    D::role3_power_money = {100, 500, 1000, 2000, 5000};
    // Hero 2's top normal-attack entry really is 500; it is never charged, only compared.
    D::role1_normorAttack_money = {100, 500, 1000, 2000, 5000};
    D::role2_normorAttack_money = {100, 500, 1000, 2000, 500};
    D::role3_normorAttack_money = {100, 500, 1000, 2000, 5000};
    D::role1_specialAttack_1_money = {350, 1600, 3160};
    D::role2_specialAttack_1_money = {350, 1600, 3160};
    D::role3_specialAttack_1_money = {350, 1600, 3160};
    D::role1_specialAttack_2_money = {350, 1500, 3860};
    D::role2_specialAttack_2_money = {350, 3500, 3860};
    D::role3_specialAttack_2_money = {350, 1500, 3860};
    D::role1_specialAttack_3_money = {350, 1500, 3850, 5120};
    D::role2_specialAttack_3_money = {350, 1500, 3850, 5200};
    D::role3_specialAttack_3_money = {350, 1500, 2850, 5200};
    D::role1_specialAttack_4_money = {500, 2000, 5000, 8000};
    D::role2_specialAttack_4_money = {1000, 3000, 6000, 10000};
    D::role3_specialAttack_4_money = {1500, 3000, 7000, 12000};
}

} // namespace

void DateSave::getData() {
    fillPriceTables();
    eng::KeyValueStore& store = eng::store();
    for (const SavedField& f : fields)
        load(f, store);
    // Set last, after the prices and all the fields are in place, so true means the whole load has
    // finished.
    isLoaded = true;
}

void DateSave::saveData() {
    eng::KeyValueStore& store = eng::store();
    // With 41 rows and a tail of 3, rows 38 to 40 are written first and rows 0 to 37 after them.
    const std::span all{fields};
    for (const SavedField& f : all.last(fourthSpecialCount))
        save(f, store);
    for (const SavedField& f : all.first(all.size() - fourthSpecialCount))
        save(f, store);
}

void DateSave::unlockNextMissionAfterWin() {
    int& unlockedMission = unlockLittleMissionNumber;
    int& unlockedStage = unlockBigStageNumber;
    // Copies of the played mission and stage, while the two names above are references that write
    // straight into the saved fields.
    const int playedMission = nowPlayLittleMissionNumber;
    const int playedStage = nowPlayBigStageNumber;

    // Handles missions 1 to 5 of a stage. Replaying an older mission fails the equality and
    // changes nothing. Winning mission 3 while 3 is the furthest open makes it 4.
    if (unlockedMission <= 5 && playedMission == unlockedMission) {
        // Every mission of an earlier stage is open already.
        if (playedStage != unlockedStage) return;
        ++unlockedMission;
        saveData();
    }
    // Handles the last mission of a stage. Winning mission 6 of stage 2 opens mission 1 of stage
    // 3. Winning mission 5 just above raises the limit to 6 but does not pass here, because the
    // played mission is still 5. Stage 6 is the last that can open, since the step needs a stage
    // of 5 or less.
    if (playedMission == 6 && unlockedMission == 6 && playedStage == unlockedStage && unlockedStage <= 5) {
        unlockedMission = 1;
        unlockedStage = playedStage + 1;
        saveData();
    }
}

void DateSave::setValueVectorForKey(const std::vector<std::string>& values, const std::string& key) {
    std::string joined;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The separator goes before each value but the first, so "a", "b" becomes "a|b" with no
        // bar at the end. Values are not escaped, so they must not contain '|' if they are to read
        // back unchanged.
        if (i > 0) joined += '|';
        joined += values[i];
    }
    eng::store().setString(key, joined);
}

std::vector<std::string> DateSave::getValueVectorByKey(const std::string& key) {
    const std::string text = eng::store().getString(key, "");
    std::vector<std::string> pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t bar = text.find('|', start);
        if (bar == std::string::npos) break;
        pieces.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    // The text after the last bar is a piece too, so there is one more piece than there are bars:
    // "a||b" gives "a", an empty piece and "b".
    pieces.push_back(text.substr(start));
    return pieces;
}

void DateSave::forEachField(const std::function<void(std::string_view, const int*, const bool*)>& visit) {
    for (const SavedField& f : fields)
        visit(f.key, f.number, f.flag);
}
