#include "engine/sqlite_store.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

#include <sqlite3.h>

#include "engine/log.h"

namespace fs = std::filesystem;

namespace eng {

namespace {

constexpr int kSchemaVersion = 1;
// Long enough to ride out another process's short write, short enough not to stall a frame.
constexpr int kBusyTimeoutMs = 50;
constexpr const char* kTag = "store";
constexpr const char* kMemoryPath = ":memory:";

struct DbCloser {
    void operator()(sqlite3* db) const { sqlite3_close_v2(db); }
};
using DbPtr = std::unique_ptr<sqlite3, DbCloser>;

struct StmtFinalizer {
    void operator()(sqlite3_stmt* stmt) const { sqlite3_finalize(stmt); }
};
using StmtPtr = std::unique_ptr<sqlite3_stmt, StmtFinalizer>;

// The codes are the file format, so they stay fixed whatever happens to the enum.
int typeCode(StoredType type) {
    switch (type) {
    case StoredType::Int:
        return 0;
    case StoredType::Bool:
        return 1;
    case StoredType::String:
        return 2;
    }
    return 2;
}

bool typeFromCode(int code, StoredType& out) {
    switch (code) {
    case 0:
        out = StoredType::Int;
        return true;
    case 1:
        out = StoredType::Bool;
        return true;
    case 2:
        out = StoredType::String;
        return true;
    default:
        return false;
    }
}

// An empty string_view may carry a null pointer, which SQLite would bind as NULL.
int bindText(sqlite3_stmt* stmt, int index, std::string_view text) {
    const char* data = text.empty() ? "" : text.data();
    return sqlite3_bind_text64(stmt, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
}

std::string columnText(sqlite3_stmt* stmt, int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
    const int bytes = sqlite3_column_bytes(stmt, column);
    return text ? std::string(text, static_cast<std::size_t>(bytes)) : std::string();
}

std::string errorText(sqlite3* db, int rc) {
    if (db) return sqlite3_errmsg(db);
    return sqlite3_errstr(rc);
}

bool exec(sqlite3* db, const char* sql, std::string& error) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK) return true;
    error = sqlite3_errmsg(db);
    return false;
}

// Runs a statement of constant text and keeps the first column of its first row.
int queryFirst(sqlite3* db, const char* sql, std::string& out) {
    sqlite3_stmt* raw = nullptr;
    int rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    StmtPtr stmt(raw);
    if (rc != SQLITE_OK) return rc;
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW) {
        out = columnText(stmt.get(), 0);
        return SQLITE_OK;
    }
    return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int prepare(sqlite3* db, const char* sql, StmtPtr& out) {
    sqlite3_stmt* raw = nullptr;
    const int rc = sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr);
    out.reset(raw);
    return rc;
}

bool pathExists(const std::string& path) {
    std::error_code ec;
    return fs::exists(fs::symlink_status(path, ec));
}

void removeQuiet(const std::string& path) {
    std::error_code ec;
    fs::remove(path, ec);
}

bool renameQuiet(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::rename(from, to, ec);
    return !ec;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Copies a whole database through the backup API into dest+".tmp" and renames it
// over dest, so dest is always either the old copy or a complete new one.
bool copyDatabase(sqlite3* source, const std::string& dest, std::string& error) {
    const std::string tmp = dest + ".tmp";
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        removeQuiet(tmp + suffix);

    sqlite3* raw = nullptr;
    const int rc = sqlite3_open_v2(tmp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    DbPtr out(raw);
    if (rc != SQLITE_OK) {
        error = errorText(out.get(), rc);
        return false;
    }
    sqlite3_backup* backup = sqlite3_backup_init(out.get(), "main", source, "main");
    if (!backup) {
        error = sqlite3_errmsg(out.get());
        return false;
    }
    const int stepRc = sqlite3_backup_step(backup, -1);
    const int finishRc = sqlite3_backup_finish(backup);
    // A copy in rollback-journal mode is one self-contained file, with no -wal to lose.
    if (stepRc != SQLITE_DONE || finishRc != SQLITE_OK ||
        !exec(out.get(), "PRAGMA journal_mode=DELETE", error)) {
        if (error.empty()) error = sqlite3_errmsg(out.get());
        out.reset();
        removeQuiet(tmp);
        return false;
    }
    out.reset();
    if (!renameQuiet(tmp, dest)) {
        error = "cannot rename " + tmp;
        removeQuiet(tmp);
        return false;
    }
    return true;
}

enum class Verdict { Good, Broken, Unavailable };

// Codes that say the file itself is wrong, as opposed to the disk being busy or full.
Verdict verdictFor(int rc) {
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_CANTOPEN:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:
    case SQLITE_RANGE:
    case SQLITE_SCHEMA:
        return Verdict::Broken;
    default:
        return Verdict::Unavailable;
    }
}

// Opens a database and decides whether it is a readable one of ours, without writing.
struct Checked {
    Verdict verdict = Verdict::Unavailable;
    std::string reason;
    int version = 0;
    DbPtr db;
};

Checked openAndCheck(const std::string& path, int flags) {
    Checked result;
    auto fail = [&result](int rc) {
        result.verdict = verdictFor(rc);
        result.reason = errorText(result.db.get(), rc);
        result.db.reset();
        return std::move(result);
    };

    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(path.c_str(), &raw, flags, nullptr);
    result.db.reset(raw);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3* db = result.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing would otherwise checkpoint into, and delete, the -wal of a file we may set aside.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

    std::string text;
    if ((rc = queryFirst(db, "PRAGMA user_version", text)) != SQLITE_OK) return fail(rc);
    result.version = std::atoi(text.c_str());
    if (result.version > kSchemaVersion) {
        result.verdict = Verdict::Broken;
        result.reason = "schema version " + std::to_string(result.version) + " is newer than ours (" +
                        std::to_string(kSchemaVersion) + ")";
        result.db.reset();
        return result;
    }
    if ((rc = queryFirst(db, "PRAGMA integrity_check", text)) != SQLITE_OK) return fail(rc);
    if (text != "ok") {
        result.verdict = Verdict::Broken;
        result.reason = "integrity check failed: " + text;
        result.db.reset();
        return result;
    }
    result.verdict = Verdict::Good;
    return result;
}

struct Handles {
    DbPtr db;
    StmtPtr select;
    StmtPtr selectAll;
    StmtPtr upsert;
};

// Opens path as our store: checks it, brings it to our schema and prepares the
// statements. A file we just created is never called broken; there is nothing to save.
Verdict connect(const std::string& path, bool existed, Handles& out, std::string& reason) {
    Checked checked = openAndCheck(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    auto verdict = [existed](Verdict v) {
        return v == Verdict::Broken && !existed ? Verdict::Unavailable : v;
    };
    if (checked.verdict != Verdict::Good) {
        reason = checked.reason;
        return verdict(checked.verdict);
    }
    sqlite3* db = checked.db.get();
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    auto fail = [&](int rc) {
        reason = errorText(db, rc);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        return verdict(verdictFor(rc));
    };

    std::string mode;
    int rc = queryFirst(db, "PRAGMA journal_mode=WAL", mode);
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
    const bool upgrade = checked.version < kSchemaVersion;
    if (rc == SQLITE_OK && upgrade) {
        rc = sqlite3_exec(db,
                          "BEGIN IMMEDIATE;"
                          "CREATE TABLE IF NOT EXISTS kv("
                          "key TEXT PRIMARY KEY, type INTEGER NOT NULL, value TEXT NOT NULL)",
                          nullptr, nullptr, nullptr);
    }
    // Preparing doubles as the check that a table called kv really is ours.
    if (rc == SQLITE_OK) rc = prepare(db, "SELECT type, value FROM kv WHERE key = ?1", out.select);
    if (rc == SQLITE_OK) rc = prepare(db, "SELECT key, type, value FROM kv ORDER BY key", out.selectAll);
    if (rc == SQLITE_OK) {
        rc = prepare(db, "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)", out.upsert);
    }
    if (rc == SQLITE_OK && upgrade) {
        rc = sqlite3_exec(db, "PRAGMA user_version = 1; COMMIT", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        out = Handles{};
        return fail(rc);
    }
    out.db = std::move(checked.db);
    return Verdict::Good;
}

// Renames the file and its sidecars to <path>.broken-<time>; returns the new name or "".
std::string setAside(const std::string& path) {
    const std::string base = path + ".broken-" + timestamp();
    std::string aside = base;
    for (int n = 2; pathExists(aside) || pathExists(aside + "-wal"); ++n)
        aside = base + "-" + std::to_string(n);
    if (!renameQuiet(path, aside)) return "";
    for (const char* suffix : {"-wal", "-shm", "-journal"}) {
        const std::string sidecar = path + suffix;
        // A journal left beside the fresh file would be replayed into it.
        if (pathExists(sidecar) && !renameQuiet(sidecar, aside + suffix)) removeQuiet(sidecar);
    }
    return aside;
}

bool restoreBackup(const std::string& path, const std::string& backup) {
    if (!pathExists(backup)) return false;
    Checked checked = openAndCheck(backup, SQLITE_OPEN_READONLY);
    if (checked.verdict != Verdict::Good) return false;
    std::string error;
    return copyDatabase(checked.db.get(), path, error);
}

void keepBackup(sqlite3* db, const std::string& backup) {
    std::string error;
    if (!copyDatabase(db, backup, error)) {
        logLine(kTag, "could not refresh the backup %s (%s)", backup.c_str(), error.c_str());
    }
}

} // namespace

struct SqliteStore::Connection : Handles {};

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path) {
    auto make = [](std::string usedPath, Handles handles) {
        auto connection = std::make_unique<Connection>(Connection{std::move(handles)});
        return std::unique_ptr<SqliteStore>(new SqliteStore(std::move(usedPath), std::move(connection)));
    };
    auto inMemory = [&make]() {
        Handles handles;
        std::string reason;
        if (connect(kMemoryPath, false, handles, reason) != Verdict::Good) {
            // Only out of memory gets here; the store still answers from its pending writes.
            logLine(kTag, "cannot open an in-memory database (%s)", reason.c_str());
            return std::unique_ptr<SqliteStore>(new SqliteStore(kMemoryPath, nullptr));
        }
        return make(kMemoryPath, std::move(handles));
    };
    if (path == kMemoryPath) return inMemory();

    const std::string backup = path + ".bak";
    std::error_code ec;
    const fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);

    Handles handles;
    std::string reason;
    bool refreshBackup = true;
    Verdict verdict = connect(path, pathExists(path), handles, reason);
    if (verdict == Verdict::Broken) {
        const std::string aside = setAside(path);
        if (aside.empty()) {
            reason += "; it could not be moved aside";
        } else {
            const bool restored = restoreBackup(path, backup);
            // A backup we could not restore from may still be worth more than an empty store.
            refreshBackup = restored || !pathExists(backup);
            const std::string start = restored ? "starting from the backup " + backup : "starting empty";
            logLine(kTag, "%s is unusable (%s); moved it to %s, %s", path.c_str(), reason.c_str(),
                    aside.c_str(), start.c_str());
            verdict = connect(path, restored, handles, reason);
        }
    }
    if (verdict == Verdict::Good) {
        if (refreshBackup) keepBackup(handles.db.get(), backup);
        return make(path, std::move(handles));
    }
    logLine(kTag, "cannot use %s (%s); settings last only for this run", path.c_str(), reason.c_str());
    return inMemory();
}

SqliteStore::SqliteStore(std::string path, std::unique_ptr<Connection> connection)
    : m_path(std::move(path)), m_connection(std::move(connection)) {}

SqliteStore::~SqliteStore() {
    commit();
    if (!m_pending.empty()) {
        logLine(kTag, "%zu settings were not saved to %s", m_pending.size(), m_path.c_str());
    }
}

bool SqliteStore::lookup(std::string_view key, StoredType& type, std::string& value) {
    if (auto it = m_pending.find(key); it != m_pending.end()) {
        type = it->second.type;
        value = it->second.value;
        return true;
    }
    if (!m_connection) return false;
    sqlite3_stmt* stmt = m_connection->select.get();
    bool found = false;
    if (bindText(stmt, 1, key) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
        found = typeFromCode(sqlite3_column_int(stmt, 0), type);
        value = columnText(stmt, 1);
    }
    sqlite3_reset(stmt);
    sqlite3_clear_bindings(stmt);
    return found;
}

void SqliteStore::put(std::string_view key, StoredType type, std::string value) {
    m_pending.insert_or_assign(std::string(key), StoredEntry{std::string(key), type, std::move(value)});
}

int SqliteStore::getInt(std::string_view key, int fallback) {
    StoredType type = StoredType::String;
    std::string text;
    int value = fallback;
    if (lookup(key, type, text) && type == StoredType::Int && parseStoredInt(text, value)) return value;
    return fallback;
}

bool SqliteStore::getBool(std::string_view key, bool fallback) {
    StoredType type = StoredType::String;
    std::string text;
    bool value = fallback;
    if (lookup(key, type, text) && type == StoredType::Bool && parseStoredBool(text, value)) return value;
    return fallback;
}

std::string SqliteStore::getString(std::string_view key, std::string_view fallback) {
    StoredType type = StoredType::String;
    std::string text;
    if (lookup(key, type, text) && type == StoredType::String) return text;
    return std::string(fallback);
}

void SqliteStore::setInt(std::string_view key, int value) {
    put(key, StoredType::Int, std::to_string(value));
}
void SqliteStore::setBool(std::string_view key, bool value) {
    put(key, StoredType::Bool, value ? "true" : "false");
}
void SqliteStore::setString(std::string_view key, std::string_view value) {
    put(key, StoredType::String, std::string(value));
}

bool SqliteStore::writePending(std::string& error) {
    if (!m_connection) {
        error = "no database";
        return false;
    }
    sqlite3* db = m_connection->db.get();
    if (!exec(db, "BEGIN IMMEDIATE", error)) return false;
    sqlite3_stmt* stmt = m_connection->upsert.get();
    bool ok = true;
    for (const auto& [key, entry] : m_pending) {
        int rc = bindText(stmt, 1, key);
        if (rc == SQLITE_OK) rc = sqlite3_bind_int(stmt, 2, typeCode(entry.type));
        if (rc == SQLITE_OK) rc = bindText(stmt, 3, entry.value);
        if (rc == SQLITE_OK) rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) error = sqlite3_errmsg(db);
        sqlite3_reset(stmt);
        if (rc != SQLITE_DONE) {
            ok = false;
            break;
        }
    }
    sqlite3_clear_bindings(stmt);
    if (ok) ok = exec(db, "COMMIT", error);
    if (!ok && !sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return ok;
}

void SqliteStore::commit() {
    if (m_pending.empty()) return;
    std::string error;
    if (writePending(error)) {
        m_pending.clear();
        m_commitFailing = false;
        return;
    }
    if (!m_commitFailing) {
        logLine(kTag, "could not save %zu settings to %s (%s); keeping them for the next try",
                m_pending.size(), m_path.c_str(), error.c_str());
    }
    m_commitFailing = true;
}

std::vector<StoredEntry> SqliteStore::entries() {
    std::map<std::string, StoredEntry, std::less<>> all;
    if (m_connection) {
        sqlite3_stmt* stmt = m_connection->selectAll.get();
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            StoredEntry entry;
            if (!typeFromCode(sqlite3_column_int(stmt, 1), entry.type)) continue;
            entry.key = columnText(stmt, 0);
            entry.value = columnText(stmt, 2);
            std::string key = entry.key;
            all.emplace(std::move(key), std::move(entry));
        }
        sqlite3_reset(stmt);
    }
    for (const auto& [key, entry] : m_pending)
        all.insert_or_assign(key, entry);
    std::vector<StoredEntry> out;
    out.reserve(all.size());
    for (auto& [key, entry] : all)
        out.push_back(std::move(entry));
    return out;
}

std::string defaultStorePath(const std::string& folder, const std::string& file) {
    // A relative XDG_DATA_HOME is invalid by the XDG rules and is ignored.
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    const char* home = std::getenv("HOME");
    fs::path base;
    if (dataHome && dataHome[0] == '/') {
        base = dataHome;
    } else if (home && home[0] != '\0') {
        base = fs::path(home) / ".local" / "share";
    }
    return (base / folder / file).string();
}

} // namespace eng
