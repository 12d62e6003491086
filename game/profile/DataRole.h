// The chosen hero, the rating-prompt answer, the launch mode and the roster and map flags as
// static fields, each saved under a key equal to its name in the engine's settings store.
// Never instantiated; only the game thread touches the fields.
#pragma once

#include <functional>
#include <string_view>

class DataRole {
public:
    DataRole() = delete;

    // Reloads every saved field; unsaved changes are lost.
    static void getData();
    // Writes every saved field through the store's setters; committing is the engine's job.
    static void saveData();
    // Visits every saved field in load order (for inspection); exactly one pointer is set.
    static void
    forEachField(const std::function<void(std::string_view key, const int* number, const bool* flag)>& visit);

    static inline bool isHasShowUserCare = false;
    static inline int role_choose_index = 1;
    static inline int enemy_choose_index = 1;
    static inline int totalMoney = 0;
    static inline int game_mode = 1;

    static inline int role_1_state = 1;
    static inline int role_2_state = 1;
    static inline int role_3_state = 0;
    static inline int role_4_state = 0;
    static inline int role_5_state = 0;
    static inline int role_6_state = 0;
    static inline int role_7_state = 0;
    static inline int role_8_state = 0;
    static inline int role_9_state = 0;
    static inline int role_10_state = 0;
    static inline int role_11_state = 0;
    static inline int role_12_state = 0;
    static inline int role_13_state = 0;
    static inline int role_14_state = 0;
    static inline int role_15_state = 0;
    static inline int role_16_state = 0;

    static inline int role_3_watchAdTime = 0;
    static inline int role_4_watchAdTime = 0;
    static inline int role_5_watchAdTime = 0;
    static inline int role_6_watchAdTime = 0;
    static inline int role_7_watchAdTime = 0;
    static inline int role_8_watchAdTime = 0;
    static inline int role_9_watchAdTime = 0;
    static inline int role_10_watchAdTime = 0;
    static inline int role_11_watchAdTime = 0;
    static inline int role_12_watchAdTime = 0;
    static inline int role_13_watchAdTime = 0;
    static inline int role_14_watchAdTime = 0;
    static inline int role_15_watchAdTime = 0;
    static inline int role_16_watchAdTime = 0;

    static inline int choose_watchAdUnlock_index = 0;

    static inline int map_icon_3_state = 0;
    static inline int map_icon_4_state = 0;
    static inline int map_icon_5_state = 0;
    static inline int map_icon_6_state = 0;
    static inline int map_icon_7_state = 0;
    static inline int map_icon_8_state = 0;
    static inline int map_icon_9_state = 0;
    static inline int map_icon_10_state = 0;
};
