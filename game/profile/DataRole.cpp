/*
 * Moves the static fields of DataRole to and from the engine's settings store through a single
 * table that pairs each key with its field and a default. Loading and inspection walk the table
 * from front to back, while saving walks it in slices so that one entry is written later than its
 * place. A new field therefore needs one row in the table, plus updated positions if it lands
 * before a slice boundary.
 */
#include "profile/DataRole.h"

#include <array>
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

using R = DataRole;

// Load order. The save order differs only in writing game_mode after
// choose_watchAdUnlock_index instead of after totalMoney.
constexpr std::array fields{
    boolField("isHasShowUserCare", &R::isHasShowUserCare, false),
    intField("role_choose_index", &R::role_choose_index, 1),
    intField("enemy_choose_index", &R::enemy_choose_index, 1),
    intField("totalMoney", &R::totalMoney, 0),
    intField("game_mode", &R::game_mode, 1),
    intField("role_1_state", &R::role_1_state, 1),
    intField("role_2_state", &R::role_2_state, 1),
    intField("role_3_state", &R::role_3_state, 0),
    intField("role_4_state", &R::role_4_state, 0),
    intField("role_5_state", &R::role_5_state, 0),
    intField("role_6_state", &R::role_6_state, 0),
    intField("role_7_state", &R::role_7_state, 0),
    intField("role_8_state", &R::role_8_state, 0),
    intField("role_9_state", &R::role_9_state, 0),
    intField("role_10_state", &R::role_10_state, 0),
    intField("role_11_state", &R::role_11_state, 0),
    intField("role_12_state", &R::role_12_state, 0),
    intField("role_13_state", &R::role_13_state, 0),
    intField("role_14_state", &R::role_14_state, 0),
    intField("role_15_state", &R::role_15_state, 0),
    intField("role_16_state", &R::role_16_state, 0),
    intField("role_3_watchAdTime", &R::role_3_watchAdTime, 0),
    intField("role_4_watchAdTime", &R::role_4_watchAdTime, 0),
    intField("role_5_watchAdTime", &R::role_5_watchAdTime, 0),
    intField("role_6_watchAdTime", &R::role_6_watchAdTime, 0),
    intField("role_7_watchAdTime", &R::role_7_watchAdTime, 0),
    intField("role_8_watchAdTime", &R::role_8_watchAdTime, 0),
    intField("role_9_watchAdTime", &R::role_9_watchAdTime, 0),
    intField("role_10_watchAdTime", &R::role_10_watchAdTime, 0),
    intField("role_11_watchAdTime", &R::role_11_watchAdTime, 0),
    intField("role_12_watchAdTime", &R::role_12_watchAdTime, 0),
    intField("role_13_watchAdTime", &R::role_13_watchAdTime, 0),
    intField("role_14_watchAdTime", &R::role_14_watchAdTime, 0),
    intField("role_15_watchAdTime", &R::role_15_watchAdTime, 0),
    intField("role_16_watchAdTime", &R::role_16_watchAdTime, 0),
    intField("choose_watchAdUnlock_index", &R::choose_watchAdUnlock_index, 0),
    intField("map_icon_3_state", &R::map_icon_3_state, 0),
    intField("map_icon_4_state", &R::map_icon_4_state, 0),
    intField("map_icon_5_state", &R::map_icon_5_state, 0),
    intField("map_icon_6_state", &R::map_icon_6_state, 0),
    intField("map_icon_7_state", &R::map_icon_7_state, 0),
    intField("map_icon_8_state", &R::map_icon_8_state, 0),
    intField("map_icon_9_state", &R::map_icon_9_state, 0),
    intField("map_icon_10_state", &R::map_icon_10_state, 0),
};
// Stops the build when a row is added or lost, as a reminder to check the two positions below.
static_assert(fields.size() == 44);
// Positions count from 0: four rows come before game_mode, and the map icon rows fill 36 to 43.
constexpr std::size_t gameModeAt = 4;
constexpr std::size_t mapIconsAt = 36;
// These two checks tie the positions to the keys, so a row inserted higher up fails to compile
// instead of silently changing the save order.
static_assert(fields[gameModeAt].key == "game_mode");
static_assert(fields[mapIconsAt - 1].key == "choose_watchAdUnlock_index");

} // namespace

void DataRole::getData() {
    eng::KeyValueStore& store = eng::store();
    for (const SavedField& f : fields)
        load(f, store);
}

// Writes each row exactly once in four steps: 4 rows, then 31, then game_mode, then the last 8,
// which makes 44.
void DataRole::saveData() {
    eng::KeyValueStore& store = eng::store();
    const std::span all{fields};
    for (const SavedField& f : all.first(gameModeAt))
        save(f, store);
    // Starts just past game_mode and stops before the map icons: 36 - 4 - 1 = 31 rows, positions 5
    // to 35, ending with choose_watchAdUnlock_index.
    for (const SavedField& f : all.subspan(gameModeAt + 1, mapIconsAt - gameModeAt - 1))
        save(f, store);
    save(fields[gameModeAt], store);
    for (const SavedField& f : all.subspan(mapIconsAt))
        save(f, store);
}

// The visitor receives pointers to the live fields, not copies, and they are const, so it can read
// the current values but not change them. It must check which pointer is set before reading.
void DataRole::forEachField(const std::function<void(std::string_view, const int*, const bool*)>& visit) {
    for (const SavedField& f : fields)
        visit(f.key, f.number, f.flag);
}
