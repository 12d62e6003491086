// The persistent key-value settings store: int, bool and string values by key.
// Every getter takes the value to return when the key is absent or holds something
// that is not of the asked type. Writes made during a frame are pending until
// commit(), which the engine calls once at the end of every frame (also while the app is
// in the background), so all of one frame's writes land together or not at all.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace eng {

enum class StoredType { Int, Bool, String };

struct StoredEntry {
    std::string key;
    StoredType type = StoredType::String;
    std::string value; // text form: decimal for Int, "true"/"false" for Bool
};

class KeyValueStore {
public:
    virtual ~KeyValueStore() = default;

    virtual int getInt(std::string_view key, int fallback) = 0;
    virtual bool getBool(std::string_view key, bool fallback) = 0;
    virtual std::string getString(std::string_view key, std::string_view fallback) = 0;

    virtual void setInt(std::string_view key, int value) = 0;
    virtual void setBool(std::string_view key, bool value) = 0;
    virtual void setString(std::string_view key, std::string_view value) = 0;

    // Makes the pending writes durable as one unit. Cheap when nothing is pending.
    virtual void commit() {}

    // Everything the store holds, pending writes included, sorted by key.
    virtual std::vector<StoredEntry> entries() = 0;

    // Why this run's progress will not outlast it, in a few words for the player, found when
    // the store was opened; empty when it will. A memory store says nothing: forgetting is
    // what it was chosen for.
    virtual std::string saveProblem() const { return {}; }
};

// The store of tests and the headless driver: lives in memory, gone with the process.
class MemoryStore final : public KeyValueStore {
public:
    int getInt(std::string_view key, int fallback) override;
    bool getBool(std::string_view key, bool fallback) override;
    std::string getString(std::string_view key, std::string_view fallback) override;
    void setInt(std::string_view key, int value) override;
    void setBool(std::string_view key, bool value) override;
    void setString(std::string_view key, std::string_view value) override;
    std::vector<StoredEntry> entries() override;
    // Puts entries in as they are, text and type untouched (a replay's starting store);
    // a later entry of the same key wins.
    void restore(const std::vector<StoredEntry>& entries);

private:
    const StoredEntry* find(std::string_view key) const;
    void put(std::string_view key, StoredType type, std::string value);

    std::vector<StoredEntry> m_entries; // sorted by key
};

// Parses a stored text as the asked type; false when it is not one.
bool parseStoredInt(const std::string& text, int& out);
bool parseStoredBool(const std::string& text, bool& out);

} // namespace eng
