/*
 * Keeps typed values as text in a vector sorted by key. The setters turn a value into text and go
 * through put; the getters go through find and return the fallback when the key is absent, the
 * type differs or the text does not parse. Both searches are binary and rely on the order that put
 * maintains.
 */
#include "engine/kv_store.h"

#include <algorithm>
#include <charconv>

namespace eng {

bool parseStoredInt(const std::string& text, int& out) {
    int v = 0;
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, v);
    // The whole text must be one number in range: "12x", "+5", " 5" and an overflowing value fail,
    // and out is then left as it was.
    if (ec != std::errc() || ptr != end || text.empty()) return false;
    out = v;
    return true;
}

bool parseStoredBool(const std::string& text, bool& out) {
    if (text == "true") {
        out = true;
        return true;
    }
    if (text == "false") {
        out = false;
        return true;
    }
    return false;
}

// The pointer goes into m_entries, so a later put can invalidate it; use it before changing the
// store.
const StoredEntry* MemoryStore::find(std::string_view key) const {
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const StoredEntry& e, std::string_view k) { return e.key < k; });
    return (it != m_entries.end() && it->key == key) ? &*it : nullptr;
}

void MemoryStore::put(std::string_view key, StoredType type, std::string value) {
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), key,
                               [](const StoredEntry& e, std::string_view k) { return e.key < k; });
    if (it != m_entries.end() && it->key == key) {
        // The type is replaced along with the value: after setString on an integer key, getInt
        // returns its fallback.
        it->type = type;
        it->value = std::move(value);
    } else {
        // lower_bound gave the first key not less than this one, so inserting there keeps the
        // vector sorted.
        m_entries.insert(it, StoredEntry{std::string(key), type, std::move(value)});
    }
}

int MemoryStore::getInt(std::string_view key, int fallback) {
    const StoredEntry* e = find(key);
    int v = fallback;
    if (e && e->type == StoredType::Int && parseStoredInt(e->value, v)) return v;
    return fallback;
}

bool MemoryStore::getBool(std::string_view key, bool fallback) {
    const StoredEntry* e = find(key);
    bool v = fallback;
    if (e && e->type == StoredType::Bool && parseStoredBool(e->value, v)) return v;
    return fallback;
}

std::string MemoryStore::getString(std::string_view key, std::string_view fallback) {
    const StoredEntry* e = find(key);
    if (e && e->type == StoredType::String) return e->value;
    return std::string(fallback);
}

void MemoryStore::setInt(std::string_view key, int value) {
    put(key, StoredType::Int, std::to_string(value));
}
void MemoryStore::setBool(std::string_view key, bool value) {
    // These are the exact spellings parseStoredBool accepts.
    put(key, StoredType::Bool, value ? "true" : "false");
}
void MemoryStore::setString(std::string_view key, std::string_view value) {
    put(key, StoredType::String, std::string(value));
}
std::vector<StoredEntry> MemoryStore::entries() {
    return m_entries;
}
void MemoryStore::restore(const std::vector<StoredEntry>& entries) {
    // Merges into what is already stored: keys absent from the list survive, and of duplicates in
    // it the last wins.
    for (const StoredEntry& e : entries)
        put(e.key, e.type, e.value);
}

} // namespace eng
