// One saved profile field, stored under its own name: an int or a bool, never both.
// Both profile holders describe their fields as constant tables of these.
#pragma once

#include <string_view>

#include <engine/kv_store.h>

namespace profile {

struct SavedField {
    std::string_view key = {};
    int* number = nullptr;
    bool* flag = nullptr;
    int fallback = 0;
};

constexpr SavedField intField(std::string_view key, int* field, int fallback) {
    return {key, field, nullptr, fallback};
}
constexpr SavedField boolField(std::string_view key, bool* field, bool fallback) {
    return {key, nullptr, field, fallback ? 1 : 0};
}

inline void load(const SavedField& f, eng::KeyValueStore& store) {
    if (f.number)
        *f.number = store.getInt(f.key, f.fallback);
    else
        *f.flag = store.getBool(f.key, f.fallback != 0);
}

inline void save(const SavedField& f, eng::KeyValueStore& store) {
    if (f.number)
        store.setInt(f.key, *f.number);
    else
        store.setBool(f.key, *f.flag);
}

} // namespace profile
