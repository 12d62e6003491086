// The settings store of a real run: one SQLite database file (WAL journal, full sync).
// Writes wait in memory until commit() and then land in one transaction, so a crash
// or a kill between frames leaves either all of a frame's writes or none of them.
// A file that is not a usable database of ours is never deleted: it is renamed aside
// and the store starts again from the last good backup (<path>.bak) or empty.
// Not thread-safe; it belongs to the game thread like the rest of the engine.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/kv_store.h"

namespace eng {

class SqliteStore final : public KeyValueStore {
public:
    // Opens or creates the database at path, creating missing directories. ":memory:"
    // gives a private in-memory database. Never returns null: when the file cannot be
    // used at all, the store lives in memory for this run and a log line says why.
    static std::unique_ptr<SqliteStore> open(const std::string& path);

    ~SqliteStore() override; // commits what is pending
    SqliteStore(const SqliteStore&) = delete;
    SqliteStore& operator=(const SqliteStore&) = delete;

    int getInt(std::string_view key, int fallback) override;
    bool getBool(std::string_view key, bool fallback) override;
    std::string getString(std::string_view key, std::string_view fallback) override;
    void setInt(std::string_view key, int value) override;
    void setBool(std::string_view key, bool value) override;
    void setString(std::string_view key, std::string_view value) override;

    // On failure the writes stay pending for the next call; nothing is dropped.
    void commit() override;
    std::vector<StoredEntry> entries() override;

    // The database in use: the opened path, or ":memory:" after falling back to memory.
    std::string path() const { return m_path; }
    std::size_t pendingCount() const { return m_pending.size(); }

private:
    struct Connection;

    SqliteStore(std::string path, std::unique_ptr<Connection> connection);

    bool lookup(std::string_view key, StoredType& type, std::string& value);
    void put(std::string_view key, StoredType type, std::string value);
    bool writePending(std::string& error);

    std::string m_path;
    std::unique_ptr<Connection> m_connection;
    std::map<std::string, StoredEntry, std::less<>> m_pending;
    bool m_commitFailing = false; // a stuck disk logs once, not once per frame
};

// Where an app keeps a store by the XDG rules: $XDG_DATA_HOME/<folder>/<file>, else
// $HOME/.local/share/<folder>/<file>. A relative XDG_DATA_HOME is ignored.
std::string defaultStorePath(const std::string& folder, const std::string& file);

} // namespace eng
