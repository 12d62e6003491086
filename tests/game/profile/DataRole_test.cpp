/*
 * Checks how DataRole's static fields are loaded from and saved to the key-value store. One table
 * lists each key with the address of its field and its default, and the tests loop over it to
 * build the expected calls and values. The fixture installs a recording store in an engine, so
 * both the values and the exact sequence of store calls can be compared. The fields are static and
 * keep their values between tests, so tests overwrite them or call getData before relying on them.
 */
#include "profile/DataRole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "engine/kv_store.h"
#include "recording_store.h"

namespace {

// Every saved field in load order, with the default of an absent key.
struct Field {
    const char* key = "";
    // Exactly one of number and flag is set. The loops test number and treat a null there as a
    // flag.
    int* number = nullptr;
    bool* flag = nullptr;
    // The default of a flag is held here as 0 or 1.
    int fallback = 0;
};

Field num(const char* key, int* field, int fallback) {
    return {key, field, nullptr, fallback};
}
Field flag(const char* key, bool* field, bool fallback) {
    return {key, nullptr, field, fallback ? 1 : 0};
}

using R = DataRole;

// Order matters: the load test expects reads in this sequence, and the save test derives its own
// from it. A new field belongs at the position where getData reads it. Only addresses are taken
// here, so building the table reads no field values.
const std::vector<Field> fields = {
    flag("isHasShowUserCare", &R::isHasShowUserCare, false),
    num("role_choose_index", &R::role_choose_index, 1),
    num("enemy_choose_index", &R::enemy_choose_index, 1),
    num("totalMoney", &R::totalMoney, 0),
    num("game_mode", &R::game_mode, 1),
    num("role_1_state", &R::role_1_state, 1),
    num("role_2_state", &R::role_2_state, 1),
    num("role_3_state", &R::role_3_state, 0),
    num("role_4_state", &R::role_4_state, 0),
    num("role_5_state", &R::role_5_state, 0),
    num("role_6_state", &R::role_6_state, 0),
    num("role_7_state", &R::role_7_state, 0),
    num("role_8_state", &R::role_8_state, 0),
    num("role_9_state", &R::role_9_state, 0),
    num("role_10_state", &R::role_10_state, 0),
    num("role_11_state", &R::role_11_state, 0),
    num("role_12_state", &R::role_12_state, 0),
    num("role_13_state", &R::role_13_state, 0),
    num("role_14_state", &R::role_14_state, 0),
    num("role_15_state", &R::role_15_state, 0),
    num("role_16_state", &R::role_16_state, 0),
    num("role_3_watchAdTime", &R::role_3_watchAdTime, 0),
    num("role_4_watchAdTime", &R::role_4_watchAdTime, 0),
    num("role_5_watchAdTime", &R::role_5_watchAdTime, 0),
    num("role_6_watchAdTime", &R::role_6_watchAdTime, 0),
    num("role_7_watchAdTime", &R::role_7_watchAdTime, 0),
    num("role_8_watchAdTime", &R::role_8_watchAdTime, 0),
    num("role_9_watchAdTime", &R::role_9_watchAdTime, 0),
    num("role_10_watchAdTime", &R::role_10_watchAdTime, 0),
    num("role_11_watchAdTime", &R::role_11_watchAdTime, 0),
    num("role_12_watchAdTime", &R::role_12_watchAdTime, 0),
    num("role_13_watchAdTime", &R::role_13_watchAdTime, 0),
    num("role_14_watchAdTime", &R::role_14_watchAdTime, 0),
    num("role_15_watchAdTime", &R::role_15_watchAdTime, 0),
    num("role_16_watchAdTime", &R::role_16_watchAdTime, 0),
    num("choose_watchAdUnlock_index", &R::choose_watchAdUnlock_index, 0),
    num("map_icon_3_state", &R::map_icon_3_state, 0),
    num("map_icon_4_state", &R::map_icon_4_state, 0),
    num("map_icon_5_state", &R::map_icon_5_state, 0),
    num("map_icon_6_state", &R::map_icon_6_state, 0),
    num("map_icon_7_state", &R::map_icon_7_state, 0),
    num("map_icon_8_state", &R::map_icon_8_state, 0),
    num("map_icon_9_state", &R::map_icon_9_state, 0),
    num("map_icon_10_state", &R::map_icon_10_state, 0),
};

// The key must be in the table, since the search result is dereferenced without a check.
const Field& fieldNamed(const std::string& key) {
    return *std::find_if(fields.begin(), fields.end(), [&](const Field& f) { return f.key == key; });
}

// Takes the field's value at the time of the call, so the expected list must be built while the
// fields still hold what was saved.
StoreCall setterCall(const Field& f) {
    if (f.number) return {"setInt", f.key, std::to_string(*f.number)};
    return {"setBool", f.key, *f.flag ? "true" : "false"};
}

// Ints become base + index, distinct per field; the one flag becomes the opposite of its default.
void scribbleFields(int base) {
    for (std::size_t i = 0; i < fields.size(); ++i) {
        // With base 500, role_choose_index at index 1 becomes 501, so two swapped fields cannot
        // pass for each other.
        if (fields[i].number)
            *fields[i].number = base + static_cast<int>(i);
        else
            *fields[i].flag = fields[i].fallback == 0;
    }
}

// Gives each test an empty recording store, reached by DataRole through the engine.
class DataRoleTest : public ::testing::Test {
protected:
    DataRoleTest() {
        auto recording = std::make_unique<RecordingStore>();
        // The raw pointer has to be taken before the move, which leaves the unique_ptr empty.
        store = recording.get();
        engine.setStore(std::move(recording));
    }

    eng::Engine engine;
    // Does not own the store; the engine does. It stops being the active store once a test calls
    // setStore again.
    RecordingStore* store = nullptr;
};

TEST_F(DataRoleTest, FirstStartChoosesHeroOneWithThePromptUnanswered) {
    // Values unlike the defaults ensure that a field which getData skips is noticed.
    scribbleFields(-100);

    DataRole::getData();

    EXPECT_EQ(DataRole::role_choose_index, 1);
    EXPECT_FALSE(DataRole::isHasShowUserCare);
    EXPECT_EQ(DataRole::game_mode, 1);
    for (const Field& f : fields) {
        SCOPED_TRACE(f.key);
        if (f.number)
            EXPECT_EQ(*f.number, f.fallback);
        else
            EXPECT_EQ(*f.flag, f.fallback != 0);
    }
}

TEST_F(DataRoleTest, LoadReadsEachKeyOnceInOrderWithItsTypeAndDefault) {
    DataRole::getData();

    std::vector<StoreCall> expected;
    for (const Field& f : fields) {
        if (f.number)
            expected.push_back({"getInt", f.key, std::to_string(f.fallback)});
        else
            expected.push_back({"getBool", f.key, f.fallback ? "true" : "false"});
    }
    // Comparing whole lists also catches an extra, repeated or missing read, and a default passed
    // wrongly to the getter.
    EXPECT_EQ(store->calls, expected);
}

TEST_F(DataRoleTest, SaveWritesGameModeAfterTheAdvertUnlockIndex) {
    scribbleFields(500);

    DataRole::saveData();

    std::vector<StoreCall> expected;
    for (const Field& f : fields) {
        if (std::string(f.key) == "game_mode") continue;
        // Saving differs from the table in one place: game_mode is left out after totalMoney and
        // goes in just before map_icon_3_state.
        if (std::string(f.key) == "map_icon_3_state") expected.push_back(setterCall(fieldNamed("game_mode")));
        expected.push_back(setterCall(f));
    }
    // Guards the expected list itself: game_mode must have been moved, neither lost nor doubled.
    // With it gone from index 4, choose_watchAdUnlock_index falls from 35 to 34.
    ASSERT_EQ(expected.size(), fields.size());
    ASSERT_EQ(expected[34].key, "choose_watchAdUnlock_index");
    EXPECT_EQ(store->calls, expected);
}

TEST_F(DataRoleTest, SaveAndLoadKeepEveryFieldAndLeaveOtherKeysAlone) {
    store->setInt("otherGame_highScore", 987);
    store->setString("lastPlayer", "ada");
    DataRole::getData();

    scribbleFields(2000);
    DataRole::saveData();
    // Every field is moved away from its saved value, so only a real load can restore it. The flag
    // was saved as the opposite of its default and is therefore set back to the default.
    for (const Field& f : fields) {
        if (f.number)
            *f.number = -1;
        else
            *f.flag = f.fallback != 0;
    }
    DataRole::getData();

    for (std::size_t i = 0; i < fields.size(); ++i) {
        const Field& f = fields[i];
        SCOPED_TRACE(f.key);
        if (f.number) {
            EXPECT_EQ(*f.number, 2000 + static_cast<int>(i));
            // The fallback of -1 differs from the saved numbers, so a key that was never written
            // fails here.
            EXPECT_EQ(store->getInt(f.key, -1), 2000 + static_cast<int>(i));
        } else {
            EXPECT_EQ(*f.flag, f.fallback == 0);
            EXPECT_EQ(store->getBool(f.key, f.fallback != 0), f.fallback == 0);
        }
    }
    EXPECT_EQ(store->getInt("otherGame_highScore", 0), 987);
    EXPECT_EQ(store->getString("lastPlayer", ""), "ada");
    // The two foreign keys account for the + 2; a save must not add any key outside the table.
    EXPECT_EQ(store->entries().size(), fields.size() + 2);
}

// Covers the roster, advert and map flags: a flag read from a neighbour's key shows up here.
TEST_F(DataRoleTest, EachFieldLoadsFromItsOwnKey) {
    for (const Field& target : fields) {
        SCOPED_TRACE(target.key);
        // A new store per target leaves one key present. Writes go through eng::store(), because
        // the fixture's pointer still refers to the earlier recorder.
        engine.setStore(std::make_unique<eng::MemoryStore>());
        if (target.number)
            eng::store().setInt(target.key, 4242);
        else
            eng::store().setBool(target.key, target.fallback == 0);

        DataRole::getData();

        for (const Field& f : fields) {
            // Both references point into the same vector, so equal addresses mean the same entry.
            // If a field read its neighbour's key, it would show 4242 in the wrong place and the
            // target would show its default.
            const bool isTarget = &f == &target;
            if (f.number)
                EXPECT_EQ(*f.number, isTarget ? 4242 : f.fallback) << f.key;
            else
                EXPECT_EQ(*f.flag, isTarget ? f.fallback == 0 : f.fallback != 0) << f.key;
        }
    }
}

} // namespace
