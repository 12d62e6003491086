// The settings store of a real run: one SQLite database file (WAL journal, full sync).
// Writes wait in memory until commit() and then land in one transaction, so a crash
// or a kill between frames leaves either all of a frame's writes or none of them.
//
// Beside the file lives its last good copy, <path>.bak, refreshed at every start from a
// file that opened as a sound store of ours, and never from anything else. Opening never
// deletes or overwrites a copy that may hold the profile before its successor is on disk:
// - a damaged file (not a database, failing its checks, from a newer build, or one that
//   opens read-only although it can be written) is renamed aside to <path>.broken-<time>
//   and replaced by the backup (or by <path>.tmp, a finished copy of it), else by an empty
//   store;
// - a missing file is restored the same way, saying so in the log; a restore cut short
//   by a kill is taken up again by the next open from whatever it left;
// - a file that cannot be opened (permissions, a folder at the path) stays where it is,
//   and the run plays on an empty store in memory;
// - a file that can be read but not written (read-only folder or mount, full disk) stays
//   where it is, and the run plays on a copy of it in memory.
// In the last two cases, and when the folder refuses a restored copy, saveProblem() says
// why progress will not be saved, and one log line says it too.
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
    std::string saveProblem() const override { return m_saveProblem; }

    // The database in use: the opened path, or ":memory:" after falling back to memory.
    std::string path() const { return m_path; }
    std::size_t pendingCount() const { return m_pending.size(); }

    // For crash tests: called before each rename, removal and sync the store makes itself
    // (SQLite's own writes go through its VFS). Null in a normal run.
    using FileStepHook = void (*)();
    static void setFileStepHook(FileStepHook hook);

private:
    struct Connection;

    SqliteStore(std::string path, std::unique_ptr<Connection> connection, std::string saveProblem);

    bool lookup(std::string_view key, StoredType& type, std::string& value);
    void put(std::string_view key, StoredType type, std::string value);
    bool writePending(std::string& error);

    std::string m_path;
    std::unique_ptr<Connection> m_connection;
    std::string m_saveProblem;
    std::map<std::string, StoredEntry, std::less<>> m_pending;
    bool m_commitFailing = false; // a stuck disk logs once, not once per frame
};

// Where an app keeps a store by the XDG rules: $XDG_DATA_HOME/<folder>/<file>, else
// $HOME/.local/share/<folder>/<file>. A relative XDG_DATA_HOME is ignored.
std::string defaultStorePath(const std::string& folder, const std::string& file);

} // namespace eng
