/*
 * Checks how DateSave loads and saves the player's profile, refills its price tables, advances the
 * unlocked mission after a win, and packs string lists into one stored value. A table of keys,
 * field addresses and defaults drives the load and save tests, while the mission and list tests
 * use tables of their own. The fixture installs a recording store in the engine, so tests can
 * compare the exact calls as well as the values. DateSave's fields are static and outlive a test,
 * so each test sets or loads those it relies on.
 */
#include "profile/DateSave.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/kv_store.h"
#include "recording_store.h"

namespace {

// Every saved field in load order, with the default of an absent key.
struct Field {
    const char* key = "";
    // Exactly one of number and flag points to a field; the loops choose the int or bool path by
    // testing number for null.
    int* number = nullptr;
    bool* flag = nullptr;
    // Holds the default of a flag as 0 or 1.
    int fallback = 0;
};

Field num(const char* key, int* field, int fallback) {
    return {key, field, nullptr, fallback};
}
Field flag(const char* key, bool* field, bool fallback) {
    return {key, nullptr, field, fallback ? 1 : 0};
}

using D = DateSave;

// The sequence is part of what is tested: it is the order in which getData reads. The three
// specialAttack_4 levels must stay last, because the save test cuts them off the end of the table
// by count.
const std::vector<Field> fields = {
    num("role1_life", &D::role1_life, 200),
    num("role1_attack", &D::role1_attack, 50),
    num("role1_defence", &D::role1_defence, 2),
    num("role2_life", &D::role2_life, 200),
    num("role2_attack", &D::role2_attack, 50),
    num("role2_defence", &D::role2_defence, 2),
    num("role3_life", &D::role3_life, 200),
    num("role3_attack", &D::role3_attack, 50),
    num("role3_defence", &D::role3_defence, 2),
    num("money", &D::money, 5000),
    num("roleNumber", &D::roleNumber, 1),
    num("unlockBigStageNumber", &D::unlockBigStageNumber, 1),
    num("unlockLittleMissionNumber", &D::unlockLittleMissionNumber, 1),
    num("nowPlayBigStageNumber", &D::nowPlayBigStageNumber, 1),
    num("nowPlayLittleMissionNumber", &D::nowPlayLittleMissionNumber, 1),
    flag("isRole1_unlock", &D::isRole1_unlock, false),
    num("role1_power_level", &D::role1_power_level, 1),
    num("role1_normorAttack_level", &D::role1_normorAttack_level, 1),
    num("role1_defence_level", &D::role1_defence_level, 1),
    num("role1_specialAttack_1_level", &D::role1_specialAttack_1_level, 1),
    num("role1_specialAttack_2_level", &D::role1_specialAttack_2_level, 1),
    num("role1_specialAttack_3_level", &D::role1_specialAttack_3_level, 1),
    flag("isRole2_unlock", &D::isRole2_unlock, false),
    num("role2_power_level", &D::role2_power_level, 1),
    num("role2_normorAttack_level", &D::role2_normorAttack_level, 1),
    num("role2_defence_level", &D::role2_defence_level, 1),
    num("role2_specialAttack_1_level", &D::role2_specialAttack_1_level, 1),
    num("role2_specialAttack_2_level", &D::role2_specialAttack_2_level, 1),
    num("role2_specialAttack_3_level", &D::role2_specialAttack_3_level, 1),
    flag("isRole3_unlock", &D::isRole3_unlock, false),
    num("role3_power_level", &D::role3_power_level, 1),
    num("role3_normorAttack_level", &D::role3_normorAttack_level, 1),
    num("role3_defence_level", &D::role3_defence_level, 1),
    num("role3_specialAttack_1_level", &D::role3_specialAttack_1_level, 1),
    num("role3_specialAttack_2_level", &D::role3_specialAttack_2_level, 1),
    num("role3_specialAttack_3_level", &D::role3_specialAttack_3_level, 1),
    flag("isPlayEffect", &D::isPlayEffect, true),
    flag("isPlayBMG", &D::isPlayBMG, true),
    num("role1_specialAttack_4_level", &D::role1_specialAttack_4_level, 1),
    num("role2_specialAttack_4_level", &D::role2_specialAttack_4_level, 1),
    num("role3_specialAttack_4_level", &D::role3_specialAttack_4_level, 1),
};

// Ints become base + index, distinct per field; flags alternate, or the opposite when inverted.
int scribbledNumber(int base, std::size_t i) {
    // money is at index 9, so base 1000 gives it 1009.
    return base + static_cast<int>(i);
}
// Even positions are true and odd ones false, unless inverted. isPlayEffect at 36 becomes true and
// isPlayBMG at 37 false, so swapping these neighbours is noticed.
bool scribbledFlag(bool inverted, std::size_t i) {
    return (i % 2 == 0) != inverted;
}

// Two calls with different bases and opposite inverted values leave no field equal to what it held
// after the first.
void scribbleFields(int base, bool inverted) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (fields[i].number)
            *fields[i].number = scribbledNumber(base, i);
        else
            *fields[i].flag = scribbledFlag(inverted, i);
    }
}

class DateSaveTest : public ::testing::Test {
protected:
    DateSaveTest() {
        auto recording = std::make_unique<RecordingStore>();
        // Taken before the move, after which the unique_ptr is empty and the engine owns the
        // store.
        store = recording.get();
        engine.setStore(std::move(recording));
    }

    eng::Engine engine;
    // A borrowed pointer for reading the recorded calls. Tests that install another store must not
    // use it for that new store.
    RecordingStore* store = nullptr;
};

TEST_F(DateSaveTest, FirstStartGivesTheFreshProfile) {
    // Each field starts off its default, so one that getData forgets to set is caught. -100 is the
    // default of no number.
    for (const Field& f : fields) {
        if (f.number)
            *f.number = -100;
        else
            *f.flag = f.fallback == 0;
    }
    // The flag is static and may still be true from an earlier test, which would make the check
    // after the load meaningless.
    DateSave::isLoaded = false;

    DateSave::getData();

    EXPECT_TRUE(DateSave::isLoaded);
    EXPECT_EQ(DateSave::money, 5000);
    EXPECT_EQ(DateSave::unlockBigStageNumber, 1);
    EXPECT_EQ(DateSave::unlockLittleMissionNumber, 1);
    EXPECT_EQ(DateSave::nowPlayBigStageNumber, 1);
    EXPECT_EQ(DateSave::nowPlayLittleMissionNumber, 1);
    EXPECT_FALSE(DateSave::isRole1_unlock);
    EXPECT_FALSE(DateSave::isRole2_unlock);
    EXPECT_FALSE(DateSave::isRole3_unlock);
    EXPECT_TRUE(DateSave::isPlayEffect);
    EXPECT_TRUE(DateSave::isPlayBMG);
    for (const Field& f : fields) {
        SCOPED_TRACE(f.key);
        if (f.number)
            EXPECT_EQ(*f.number, f.fallback);
        else
            EXPECT_EQ(*f.flag, f.fallback != 0);
    }
}

TEST_F(DateSaveTest, NumbersOutsideEveryRuleLoadAsStored) {
    // Loading applies no limits: the largest and smallest int, a negative number and zero all
    // arrive unchanged, even in fields such as levels that start at 1.
    for (int stored : {std::numeric_limits<int>::max(), std::numeric_limits<int>::min(), -1, 0}) {
        SCOPED_TRACE(stored);
        // Flags are left out, since they have no range to test.
        for (const Field& f : fields)
            if (f.number) store->setInt(f.key, stored);
        DateSave::getData();
        for (const Field& f : fields) {
            if (f.number) {
                EXPECT_EQ(*f.number, stored) << f.key;
            }
        }
    }
}

TEST_F(DateSaveTest, LoadReadsEachKeyOnceInOrderWithItsTypeAndDefault) {
    DateSave::getData();

    std::vector<StoreCall> expected;
    for (const Field& f : fields) {
        if (f.number)
            expected.push_back({"getInt", f.key, std::to_string(f.fallback)});
        else
            expected.push_back({"getBool", f.key, f.fallback ? "true" : "false"});
    }
    // Equality of the whole lists fixes the order, the getter type and the default, and rules out
    // a key that is read twice.
    EXPECT_EQ(store->calls, expected);
}

TEST_F(DateSaveTest, SaveWritesTheFourthSpecialLevelsFirstThenTheLoadOrder) {
    scribbleFields(300, false);

    DateSave::saveData();

    std::vector<const Field*> order;
    // Saving starts with the last three entries of the table and then writes the rest in load
    // order, so the expected list is joined from those two pieces.
    for (const Field& f : std::span(fields).last(3))
        order.push_back(&f);
    for (const Field& f : std::span(fields).first(fields.size() - 3))
        order.push_back(&f);
    // Fails early if someone appends a field to the table, which would shift the three entries
    // taken by last(3).
    ASSERT_EQ(std::string(order.front()->key), "role1_specialAttack_4_level");
    std::vector<StoreCall> expected;
    for (const Field* f : order) {
        if (f->number)
            expected.push_back({"setInt", f->key, std::to_string(*f->number)});
        else
            expected.push_back({"setBool", f->key, *f->flag ? "true" : "false"});
    }
    EXPECT_EQ(store->calls, expected);
}

TEST_F(DateSaveTest, SaveAndLoadKeepEveryFieldAndLeaveOtherKeysAlone) {
    store->setInt("otherGame_highScore", 987);
    store->setString("lastPlayer", "ada");
    store->setBool("tutorialSeen", true);
    DateSave::getData();

    scribbleFields(1000, false);
    DateSave::saveData();
    // Replaces the saved values in memory before loading. money was saved as 1009 and now holds
    // -991, so only a read from the store can bring 1009 back.
    scribbleFields(-1000, true);
    DateSave::getData();

    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        SCOPED_TRACE(f.key);
        if (f.number) {
            EXPECT_EQ(*f.number, scribbledNumber(1000, i));
            EXPECT_EQ(store->getInt(f.key, -1), scribbledNumber(1000, i));
        } else {
            EXPECT_EQ(*f.flag, scribbledFlag(false, i));
            // The fallback is the opposite of the expected flag, so a missing key cannot pass as a
            // correct one.
            EXPECT_EQ(store->getBool(f.key, !scribbledFlag(false, i)), scribbledFlag(false, i));
        }
    }
    EXPECT_EQ(store->getInt("otherGame_highScore", 0), 987);
    EXPECT_EQ(store->getString("lastPlayer", ""), "ada");
    EXPECT_TRUE(store->getBool("tutorialSeen", false));
    // The saved keys, the three others, and no price table.
    EXPECT_EQ(store->entries().size(), fields.size() + 3);
}

TEST_F(DateSaveTest, EachFieldLoadsFromItsOwnKey) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& target = fields[i];
        SCOPED_TRACE(target.key);
        // Only the target's key exists in this store, so every other field must come back with its
        // default. The store is filled through eng::store(), as the fixture's pointer refers to
        // the one before.
        engine.setStore(std::make_unique<eng::MemoryStore>());
        if (target.number)
            eng::store().setInt(target.key, 4242);
        else
            eng::store().setBool(target.key, target.fallback == 0);

        DateSave::getData();

        for (const Field& f : fields) {
            // Compares addresses, which works because both references point into the same table.
            const bool isTarget = &f == &target;
            if (f.number)
                EXPECT_EQ(*f.number, isTarget ? 4242 : f.fallback) << f.key;
            else
                EXPECT_EQ(*f.flag, isTarget ? f.fallback == 0 : f.fallback != 0) << f.key;
        }
    }
}

// The prices are not saved: getData assigns them itself, and does so before its first read from
// the store.
TEST_F(DateSaveTest, PriceTablesAreRefilledBeforeAnyKeyIsRead) {
    // The tables are grouped by length because arrays of 5, 3 and 4 ints are different types and
    // cannot share one list of pointers. Filling them with -1 wipes whatever an earlier load left
    // there.
    std::vector<std::array<int, 5>*> five = {&D::role1_power_money,        &D::role2_power_money,
                                             &D::role3_power_money,        &D::role1_normorAttack_money,
                                             &D::role2_normorAttack_money, &D::role3_normorAttack_money};
    for (auto* t : five)
        t->fill(-1);
    for (auto* t : {&D::role1_specialAttack_1_money, &D::role2_specialAttack_1_money,
                    &D::role3_specialAttack_1_money, &D::role1_specialAttack_2_money,
                    &D::role2_specialAttack_2_money, &D::role3_specialAttack_2_money}) {
        t->fill(-1);
    }
    for (auto* t : {&D::role1_specialAttack_3_money, &D::role2_specialAttack_3_money,
                    &D::role3_specialAttack_3_money, &D::role1_specialAttack_4_money,
                    &D::role2_specialAttack_4_money, &D::role3_specialAttack_4_money}) {
        t->fill(-1);
    }
    bool filledAtFirstRead = false;
    bool sawRead = false;
    // The hook looks at the tables at the first read only. Later reads return at once, so tables
    // filled halfway through loading could not turn the result true.
    store->beforeGet = [&] {
        if (sawRead) return;
        sawRead = true;
        // Samples the last price of one table and the first of another; the full contents are
        // compared after the load.
        filledAtFirstRead = D::role3_specialAttack_4_money[3] == 12000 && D::role1_power_money[0] == 100;
    };

    DateSave::getData();

    EXPECT_TRUE(filledAtFirstRead);
    using A5 = std::array<int, 5>;
    using A3 = std::array<int, 3>;
    using A4 = std::array<int, 4>;
    // Index L - 1 holds the price for leaving level L, so HP costs 100 at level 1 and 2000 at
    // level 4.
    EXPECT_EQ(D::role1_power_money, (A5{100, 500, 1000, 2000, 5000}));
    EXPECT_EQ(D::role2_power_money, (A5{100, 500, 1000, 2000, 5000}));
    EXPECT_EQ(D::role3_power_money, (A5{100, 500, 1000, 2000, 5000}));
    EXPECT_EQ(D::role1_normorAttack_money, (A5{100, 500, 1000, 2000, 5000}));
    EXPECT_EQ(D::role2_normorAttack_money, (A5{100, 500, 1000, 2000, 500}));
    EXPECT_EQ(D::role3_normorAttack_money, (A5{100, 500, 1000, 2000, 5000}));
    EXPECT_EQ(D::role1_specialAttack_1_money, (A3{350, 1600, 3160}));
    EXPECT_EQ(D::role2_specialAttack_1_money, (A3{350, 1600, 3160}));
    EXPECT_EQ(D::role3_specialAttack_1_money, (A3{350, 1600, 3160}));
    EXPECT_EQ(D::role1_specialAttack_2_money, (A3{350, 1500, 3860}));
    // The tables are not the same for each hero: the second price here is 3500, against 1500 for
    // heroes 1 and 3.
    EXPECT_EQ(D::role2_specialAttack_2_money, (A3{350, 3500, 3860}));
    EXPECT_EQ(D::role3_specialAttack_2_money, (A3{350, 1500, 3860}));
    EXPECT_EQ(D::role1_specialAttack_3_money, (A4{350, 1500, 3850, 5120}));
    EXPECT_EQ(D::role2_specialAttack_3_money, (A4{350, 1500, 3850, 5200}));
    EXPECT_EQ(D::role3_specialAttack_3_money, (A4{350, 1500, 2850, 5200}));
    EXPECT_EQ(D::role1_specialAttack_4_money, (A4{500, 2000, 5000, 8000}));
    EXPECT_EQ(D::role2_specialAttack_4_money, (A4{1000, 3000, 6000, 10000}));
    EXPECT_EQ(D::role3_specialAttack_4_money, (A4{1500, 3000, 7000, 12000}));
}

// Describes one win. Progress moves only when the played stage and mission both equal the unlocked
// ones, S == B and P == U. Missions 1 to 5 then raise U by one; mission 6 raises B by one and sets
// U back to 1, as long as B is below 6.
struct WinCase {
    const char* name = "";
    int playedStage = 1;     // S
    int playedMission = 1;   // P
    int unlockedMission = 1; // U before
    int unlockedStage = 1;   // B before
    int expectMission = 1;   // U after
    int expectStage = 1;     // B after
};

TEST_F(DateSaveTest, WinningOpensTheNextMissionOnlyAtTheFrontier) {
    // In stage 4, winning mission 5 with U = 5 gives U = 6 and B stays 4. In stage 3, winning
    // mission 6 with U = 6 gives U = 1 and B = 4. In stage 6 the same win changes nothing, and
    // neither does a stored stage of 7. The remaining cases differ from the frontier in the stage
    // or the mission alone, or in both.
    const WinCase cases[] = {
        {"first win of a fresh profile", 1, 1, 1, 1, 2, 1},
        {"frontier mission mid stage", 2, 3, 3, 2, 4, 2},
        {"frontier mission 5 opens mission 6", 4, 5, 5, 4, 6, 4},
        {"mission 6 of an earlier stage", 1, 6, 2, 2, 2, 2},
        {"mission 6 at the frontier opens the next stage", 3, 6, 6, 3, 1, 4},
        {"mission 6 of stage 5 opens stage 6", 5, 6, 6, 5, 1, 6},
        {"last mission of the last stage", 6, 6, 6, 6, 6, 6},
        {"earlier mission of the frontier stage", 2, 2, 4, 2, 4, 2},
        {"same mission number in an earlier stage", 1, 3, 3, 2, 3, 2},
        {"mission 6 of the frontier stage not yet open", 3, 6, 4, 3, 4, 3},
        {"stored stage beyond the map", 7, 6, 6, 7, 6, 7},
    };
    for (const WinCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starting from an empty store makes getData reset all fields to their defaults, so
        // nothing carries over from the previous case.
        engine.setStore(std::make_unique<RecordingStore>());
        auto& fresh = static_cast<RecordingStore&>(eng::store());
        DateSave::getData();
        DateSave::nowPlayBigStageNumber = c.playedStage;
        DateSave::nowPlayLittleMissionNumber = c.playedMission;
        DateSave::unlockLittleMissionNumber = c.unlockedMission;
        DateSave::unlockBigStageNumber = c.unlockedStage;
        // Drops the reads made by getData, so that the count below covers only what the win itself
        // does.
        fresh.calls.clear();

        DateSave::unlockNextMissionAfterWin();

        EXPECT_EQ(DateSave::unlockLittleMissionNumber, c.expectMission);
        EXPECT_EQ(DateSave::unlockBigStageNumber, c.expectStage);
        // The win moves only the unlocked position; the record of what was played stays as it was.
        EXPECT_EQ(DateSave::nowPlayBigStageNumber, c.playedStage);
        EXPECT_EQ(DateSave::nowPlayLittleMissionNumber, c.playedMission);
        const bool changed = c.expectMission != c.unlockedMission || c.expectStage != c.unlockedStage;
        // A change is one whole save; no change writes nothing.
        EXPECT_EQ(fresh.calls.size(), changed ? fields.size() : 0u);
        if (changed) {
            // Reading the store shows that the save came after the new values were set, not
            // before.
            EXPECT_EQ(fresh.getInt("unlockLittleMissionNumber", -1), c.expectMission);
            EXPECT_EQ(fresh.getInt("unlockBigStageNumber", -1), c.expectStage);
        }
    }
}

// A bar goes between neighbouring values and nowhere else, so empty strings at the ends show up as
// a leading or trailing bar. An empty list is stored as an empty string, the same as a list
// holding one empty string.
TEST_F(DateSaveTest, ValueVectorJoinsWithSingleBars) {
    const struct {
        std::vector<std::string> values;
        std::string stored;
    } cases[] = {
        {{}, ""}, {{"7"}, "7"}, {{"7", "8", "9"}, "7|8|9"}, {{"", "x", ""}, "|x|"}, {{"-12", "3"}, "-12|3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        DateSave::setValueVectorForKey(c.values, "list");
        // The store collects calls over all cases, so only the latest one is compared. Each list
        // must arrive as a single string under its key.
        EXPECT_EQ(store->calls.back(), (StoreCall{"setString", "list", c.stored}));
        EXPECT_EQ(store->getString("list", "absent"), c.stored);
    }
}

// A text with n bars gives n + 1 pieces, so "7|8|" yields three, the last one empty. The result is
// never an empty list: an absent key and an empty string both give one empty piece, so an empty
// list that is saved and read back returns as {""}.
TEST_F(DateSaveTest, ValueVectorSplitsAtEveryBarKeepingEmptyPieces) {
    const struct {
        const char* stored; // nullptr: the key is absent
        std::vector<std::string> values;
    } cases[] = {
        {nullptr, {""}},          {"", {""}},      {"7|8|9", {"7", "8", "9"}}, {"7|8|", {"7", "8", ""}},
        {"7||9", {"7", "", "9"}}, {"|", {"", ""}}, {"solo", {"solo"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(absent)");
        // Without a new store, the list from the previous case would still be there and an absent
        // key could not be tested.
        engine.setStore(std::make_unique<eng::MemoryStore>());
        if (c.stored) eng::store().setString("list", c.stored);
        EXPECT_EQ(DateSave::getValueVectorByKey("list"), c.values);
    }
}

} // namespace
