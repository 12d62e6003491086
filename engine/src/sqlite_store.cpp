#include "engine/sqlite_store.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include "engine/log.h"

namespace fs = std::filesystem;

namespace eng {

namespace {

constexpr int kSchemaVersion = 1;
// Long enough to ride out another process's short write, short enough not to stall a frame.
constexpr int kBusyTimeoutMs = 50;
constexpr const char* kTag = "store";
constexpr const char* kMemoryPath = ":memory:";
constexpr const char* kSidecars[] = {"-wal", "-shm", "-journal"};

SqliteStore::FileStepHook g_fileStepHook = nullptr;

void beforeFileStep() {
    if (g_fileStepHook) g_fileStepHook();
}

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

std::string errnoText(int error) {
    return std::generic_category().message(error);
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
    if (!pathExists(path)) return;
    beforeFileStep();
    std::error_code ec;
    fs::remove(path, ec);
}

bool renameQuiet(const std::string& from, const std::string& to) {
    beforeFileStep();
    return ::rename(from.c_str(), to.c_str()) == 0;
}

bool syncPath(const std::string& path) {
    beforeFileStep();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

std::string folderOf(const std::string& path) {
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? "." : parent.string();
}

// What a look at the path, before SQLite touches it, says.
struct Probe {
    bool exists = false;
    std::string problem; // why it cannot be opened; empty when it can
};

Probe probeFile(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        return {true, errnoText(errno)};
    }
    // Non-blocking, so a pipe at the path cannot hang the start.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return {true, errnoText(errno)};
    const bool statted = ::fstat(fd, &st) == 0;
    const int error = errno;
    ::close(fd);
    if (!statted) return {true, errnoText(error)};
    if (S_ISDIR(st.st_mode)) return {true, "a folder is in its place"};
    if (!S_ISREG(st.st_mode)) return {true, "it is not a regular file"};
    return {true, ""};
}

bool writableByUs(const std::string& path) {
    return ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32] = {};
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

// Bytes first, then the name, then the folder entry: a copy replaces dest only once it is
// whole on disk, and the replacement is on disk before anyone relies on it.
bool installCopy(const std::string& tmp, const std::string& dest, std::string& error) {
    if (!syncPath(tmp)) {
        error = "cannot sync " + tmp;
        return false;
    }
    if (!renameQuiet(tmp, dest)) {
        error = "cannot rename " + tmp + " (" + errnoText(errno) + ")";
        return false;
    }
    // Some file systems cannot sync a folder; the rename stands either way.
    syncPath(folderOf(dest));
    return true;
}

// Copies a whole database through the backup API into dest+".tmp" and renames it
// over dest, so dest is always either the old copy or a complete new one.
bool copyDatabase(sqlite3* source, const std::string& dest, std::string& error) {
    const std::string tmp = dest + ".tmp";
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        removeQuiet(tmp + suffix);

    bool copied = false;
    {
        sqlite3* raw = nullptr;
        const int rc =
            sqlite3_open_v2(tmp.c_str(), &raw, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        DbPtr out(raw);
        sqlite3_backup* backup =
            rc == SQLITE_OK ? sqlite3_backup_init(out.get(), "main", source, "main") : nullptr;
        if (backup) {
            const int stepRc = sqlite3_backup_step(backup, -1);
            copied = sqlite3_backup_finish(backup) == SQLITE_OK && stepRc == SQLITE_DONE;
        }
        // A copy in rollback-journal mode is one self-contained file, with no -wal to lose.
        if (copied) {
            copied = exec(out.get(), "PRAGMA journal_mode=DELETE", error);
        } else {
            error = errorText(out.get(), rc);
        }
    }
    if (copied && installCopy(tmp, dest, error)) return true;
    removeQuiet(tmp);
    return false;
}

enum class Verdict {
    Good,
    Broken,     // the bytes are not a usable store of ours
    Unwritable, // the file opens, but the file, folder or disk refuses what SQLite needs
};

// Codes that say the file itself is wrong, as opposed to the disk being busy, full or
// read-only; the file has been opened by then, so a CANTOPEN is about a journal beside it.
Verdict verdictFor(int rc) {
    switch (rc & 0xff) {
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_FORMAT:
    case SQLITE_ERROR:
    case SQLITE_RANGE:
    case SQLITE_SCHEMA:
        return Verdict::Broken;
    default:
        return Verdict::Unwritable;
    }
}

// How a check reads the file. The two fallbacks exist for files we cannot write:
// exclusive locking keeps the WAL index in our own memory, for a full disk, and an
// immutable read needs no journal at all, for a read-only folder.
enum class Access { Normal, Exclusive, Immutable };

std::string immutableUri(const std::string& path) {
    std::string uri = "file:";
    for (const unsigned char c : fs::absolute(path).string()) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '.' || c == '_' || c == '~') {
            uri += static_cast<char>(c);
        } else {
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            uri += escaped;
        }
    }
    return uri + "?immutable=1";
}

// Opens a database and decides whether it is a readable one of ours, without writing.
struct Checked {
    Verdict verdict = Verdict::Unwritable;
    std::string reason;
    int version = 0;
    DbPtr db;
};

Checked openAndCheck(const std::string& path, int flags, Access access = Access::Normal) {
    Checked result;
    auto fail = [&result](int rc) {
        result.verdict = verdictFor(rc);
        result.reason = errorText(result.db.get(), rc);
        result.db.reset();
        return std::move(result);
    };
    auto broken = [&result](std::string reason) {
        result.verdict = Verdict::Broken;
        result.reason = std::move(reason);
        result.db.reset();
        return std::move(result);
    };

    const bool immutable = access == Access::Immutable;
    const std::string name = immutable ? immutableUri(path) : path;
    if (immutable) flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
    sqlite3* raw = nullptr;
    int rc = sqlite3_open_v2(name.c_str(), &raw, flags, nullptr);
    result.db.reset(raw);
    if (rc != SQLITE_OK) return fail(rc);
    sqlite3* db = result.db.get();
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // Closing would otherwise checkpoint into, and delete, the -wal of a file we may set aside.
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    if (access == Access::Exclusive) {
        if ((rc = sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr)) != SQLITE_OK)
            return fail(rc);
    }

    std::string text;
    if ((rc = queryFirst(db, "PRAGMA user_version", text)) != SQLITE_OK) return fail(rc);
    // A header asking for a newer write format makes SQLite read-only while every check
    // passes, so every save would fail on every run.
    const bool askedToWrite = (flags & SQLITE_OPEN_READWRITE) != 0;
    if (askedToWrite && sqlite3_db_readonly(db, "main") == 1 && writableByUs(path))
        return broken("it opens read-only although the file can be written");
    result.version = std::atoi(text.c_str());
    if (result.version > kSchemaVersion) {
        return broken("schema version " + std::to_string(result.version) + " is newer than ours (" +
                      std::to_string(kSchemaVersion) + ")");
    }
    if ((rc = queryFirst(db, "PRAGMA integrity_check", text)) != SQLITE_OK) return fail(rc);
    if (text != "ok") return broken("integrity check failed: " + text);
    result.verdict = Verdict::Good;
    return result;
}

Checked openForWriting(const std::string& path, bool create = false) {
    return openAndCheck(path, SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0));
}

// A private in-memory copy of a checked database, for a file we may read but not write.
Checked copyToMemory(Checked source) {
    Checked copy = openForWriting(kMemoryPath, true);
    if (copy.verdict != Verdict::Good) return copy;
    sqlite3_backup* backup = sqlite3_backup_init(copy.db.get(), "main", source.db.get(), "main");
    const bool done = backup && sqlite3_backup_step(backup, -1) == SQLITE_DONE;
    if (backup) sqlite3_backup_finish(backup);
    if (!done) {
        copy.verdict = Verdict::Unwritable;
        copy.reason = sqlite3_errmsg(copy.db.get());
        copy.db.reset();
        return copy;
    }
    copy.version = source.version;
    return copy;
}

// Reads a file we cannot write into memory, by the first way of reading it that works.
Checked readCopy(const std::string& path) {
    Checked last;
    for (const Access access : {Access::Normal, Access::Exclusive, Access::Immutable}) {
        Checked checked = openAndCheck(path, SQLITE_OPEN_READWRITE, access);
        if (checked.verdict == Verdict::Good) return copyToMemory(std::move(checked));
        if (checked.verdict == Verdict::Broken) return checked;
        last = std::move(checked);
    }
    return last;
}

struct Handles {
    DbPtr db;
    StmtPtr select;
    StmtPtr selectAll;
    StmtPtr remove;
    StmtPtr upsert;
};

// Brings a checked database to our schema and prepares the statements.
Verdict useAsStore(Checked checked, Handles& out, std::string& reason) {
    if (checked.verdict != Verdict::Good) {
        reason = checked.reason;
        return checked.verdict;
    }
    sqlite3* db = checked.db.get();
    // One that we may write was called damaged by the check; this one we may not write.
    if (sqlite3_db_readonly(db, "main") == 1) {
        reason = "the file is read-only";
        return Verdict::Unwritable;
    }
    sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
    auto fail = [&](int rc) {
        reason = errorText(db, rc);
        if (!sqlite3_get_autocommit(db)) sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        out = Handles{};
        return verdictFor(rc);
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
    // A look-alike table may lack the unique key that makes the upsert replace, and a second
    // row would leave the old one to be read first; so a write first removes every row of its key.
    if (rc == SQLITE_OK) rc = prepare(db, "DELETE FROM kv WHERE key = ?1", out.remove);
    if (rc == SQLITE_OK) {
        rc = prepare(db, "INSERT OR REPLACE INTO kv(key, type, value) VALUES(?1, ?2, ?3)", out.upsert);
    }
    if (rc == SQLITE_OK && upgrade) {
        rc = sqlite3_exec(db, "PRAGMA user_version = 1; COMMIT", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) return fail(rc);
    out.db = std::move(checked.db);
    return Verdict::Good;
}

// A fresh name for setting aside path: <path>.broken-<time>, numbered when taken.
std::string asideName(const std::string& path) {
    const std::string base = path + ".broken-" + timestamp();
    auto taken = [](const std::string& name) {
        if (pathExists(name)) return true;
        return std::any_of(std::begin(kSidecars), std::end(kSidecars),
                           [&name](const char* suffix) { return pathExists(name + suffix); });
    };
    std::string aside = base;
    for (int n = 2; taken(aside); ++n)
        aside = base + "-" + std::to_string(n);
    return aside;
}

// Renames the file and its sidecars aside; returns the new name or "".
std::string setAside(const std::string& path) {
    const std::string aside = asideName(path);
    if (!renameQuiet(path, aside)) return "";
    for (const char* suffix : kSidecars) {
        const std::string sidecar = path + suffix;
        // A journal left beside the fresh file would be replayed into it.
        if (pathExists(sidecar) && !renameQuiet(sidecar, aside + suffix)) removeQuiet(sidecar);
    }
    return aside;
}

// The newest file set aside from path that lacks all of the sidecars, so that journals
// left behind by a setAside cut short join their file; "" when there is none.
std::string asideLacking(const std::string& path, const std::vector<std::string>& sidecars) {
    const std::string prefix = fs::path(path).filename().string() + ".broken-";
    std::error_code ec;
    std::vector<std::string> asides;
    for (const auto& item : fs::directory_iterator(folderOf(path), ec)) {
        const std::string name = item.path().filename().string();
        const bool sidecar = std::any_of(std::begin(kSidecars), std::end(kSidecars),
                                         [&name](const char* suffix) { return name.ends_with(suffix); });
        if (name.starts_with(prefix) && !sidecar) asides.push_back(item.path().string());
    }
    // <time>-<n> sorts after <time>; past nine asides in one second the pairing is a guess.
    std::sort(asides.begin(), asides.end());
    for (auto it = asides.rbegin(); it != asides.rend(); ++it) {
        const std::string& aside = *it;
        if (std::none_of(sidecars.begin(), sidecars.end(),
                         [&aside](const std::string& suffix) { return pathExists(aside + suffix); }))
            return aside;
    }
    return "";
}

// Journals of a file that is gone must not be replayed into its successor.
void setAsideLeftovers(const std::string& path) {
    std::vector<std::string> left;
    for (const char* suffix : kSidecars) {
        if (pathExists(path + suffix)) left.emplace_back(suffix);
    }
    if (left.empty()) return;
    std::string aside = asideLacking(path, left);
    if (aside.empty()) aside = asideName(path);
    for (const std::string& suffix : left) {
        if (!renameQuiet(path + suffix, aside + suffix)) removeQuiet(path + suffix);
    }
    logLine(kTag, "moved the journals left by the missing %s to %s", path.c_str(), aside.c_str());
}

struct Paths {
    std::string main;
    std::string backup = main + ".bak";
    std::string restoring = main + ".tmp"; // a copy on its way to main
    std::string backingUp = backup + ".tmp";
};

// The best copy to restore main from, checked and open.
struct Source {
    std::string path; // empty when there is none
    Checked checked;
    std::string backupProblem;     // why the backup could not serve, when it exists
    bool backupUnreadable = false; // it exists and may be fine, but cannot be read now
};

Source findSource(const Paths& paths) {
    Source source;
    for (const std::string& candidate : {paths.backup, paths.restoring, paths.backingUp}) {
        const bool isBackup = candidate == paths.backup;
        const Probe probe = probeFile(candidate);
        if (!probe.exists) continue;
        Checked checked;
        if (probe.problem.empty()) checked = openForWriting(candidate);
        // A copy of version 0 holds no profile; a rolled-back unfinished copy reads so.
        if (checked.verdict == Verdict::Good && checked.version > 0) {
            source.path = candidate;
            source.checked = std::move(checked);
            return source;
        }
        if (isBackup) {
            source.backupProblem = !probe.problem.empty()             ? probe.problem
                                   : checked.verdict == Verdict::Good ? "it holds no profile"
                                                                      : checked.reason;
            source.backupUnreadable = !probe.problem.empty() || checked.verdict == Verdict::Unwritable;
        }
    }
    return source;
}

// Puts the source in main's place; main is absent.
bool restoreFrom(Source& source, const Paths& paths, std::string& error) {
    if (source.path == paths.restoring) {
        source.checked.db.reset();
        return installCopy(paths.restoring, paths.main, error);
    }
    return copyDatabase(source.checked.db.get(), paths.main, error);
}

// Only ever given a store loaded from a good file of ours, so the backup never takes an
// empty or unchecked copy; a damaged backup goes aside rather than under the new copy.
void refreshBackup(sqlite3* db, const Paths& paths) {
    const Probe probe = probeFile(paths.backup);
    if (!probe.problem.empty()) {
        logLine(kTag, "cannot refresh the backup %s (%s)", paths.backup.c_str(), probe.problem.c_str());
        return;
    }
    if (probe.exists) {
        Checked old = openForWriting(paths.backup);
        old.db.reset();
        if (old.verdict == Verdict::Unwritable) {
            logLine(kTag, "cannot refresh the backup %s (%s)", paths.backup.c_str(), old.reason.c_str());
            return;
        }
        if (old.verdict == Verdict::Broken) {
            const std::string aside = setAside(paths.backup);
            if (aside.empty()) {
                logLine(kTag, "cannot refresh the backup %s (%s; it could not be moved aside)",
                        paths.backup.c_str(), old.reason.c_str());
                return;
            }
            logLine(kTag, "the backup %s was unusable (%s); moved it to %s", paths.backup.c_str(),
                    old.reason.c_str(), aside.c_str());
        }
    }
    std::string error;
    if (!copyDatabase(db, paths.backup, error)) {
        logLine(kTag, "could not refresh the backup %s (%s)", paths.backup.c_str(), error.c_str());
    }
}

// Where open() lands: a file, or memory with the reason progress will not be saved.
struct Outcome {
    std::string path;
    Handles handles;
    std::string saveProblem;
};

Outcome inMemory(std::string saveProblem, Checked seed = {}) {
    if (!seed.db) seed = openForWriting(kMemoryPath, true);
    Outcome out{kMemoryPath, {}, std::move(saveProblem)};
    std::string reason;
    if (useAsStore(std::move(seed), out.handles, reason) != Verdict::Good) {
        // Only out of memory gets here; the store still answers from its pending writes.
        logLine(kTag, "cannot open an in-memory database (%s)", reason.c_str());
    }
    return out;
}

Outcome notSaved(const std::string& problem) {
    logLine(kTag, "%s; progress will not be saved this run", problem.c_str());
    return inMemory(problem);
}

// The player's values in memory, from a copy we could read but cannot write back.
Outcome playOnCopy(const std::string& problem, const std::string& from, Checked copy) {
    if (copy.verdict != Verdict::Good) {
        return notSaved(problem + "; reading " + from + " failed too (" + copy.reason + ")");
    }
    logLine(kTag, "%s; playing on the values of %s, progress will not be saved this run", problem.c_str(),
            from.c_str());
    return inMemory(problem, std::move(copy));
}

// Puts a copy in the place of main, which is missing or, when why is not empty, must make
// way. Nothing is deleted: main goes aside, the copy is restored next to the backup.
Outcome replaceMain(const Paths& paths, bool present, const std::string& why) {
    Source source = findSource(paths);
    std::string what = paths.main + " is missing";
    if (present && (!why.empty() || !source.path.empty())) {
        const std::string unusable =
            paths.main + " is unusable (" + (why.empty() ? "it holds no profile" : why);
        const std::string aside = setAside(paths.main);
        if (aside.empty()) {
            const std::string problem = unusable + ") and cannot be moved aside";
            if (source.path.empty()) return notSaved(problem);
            return playOnCopy(problem, source.path, copyToMemory(std::move(source.checked)));
        }
        what = unusable + "); moved it to " + aside;
    } else if (present) {
        what = paths.main + " holds no profile";
    } else {
        setAsideLeftovers(paths.main);
    }

    if (!source.path.empty()) {
        std::string error;
        if (!restoreFrom(source, paths, error)) {
            const std::string problem =
                what + " and restoring it from " + source.path + " failed (" + error + ")";
            Checked copy =
                source.checked.db ? copyToMemory(std::move(source.checked)) : readCopy(source.path);
            return playOnCopy(problem, source.path, std::move(copy));
        }
        const char* kind = source.path == paths.backup ? "the backup" : "the copy left by an earlier start,";
        logLine(kTag, "%s, starting from %s %s", what.c_str(), kind, source.path.c_str());
        Outcome out{paths.main, {}, ""};
        std::string reason;
        if (useAsStore(openForWriting(paths.main), out.handles, reason) == Verdict::Good) return out;
        return playOnCopy("cannot write the restored " + paths.main + " (" + reason + ")", paths.main,
                          readCopy(paths.main));
    }
    if (source.backupUnreadable) {
        // It may hold the profile: an empty store must not take its place in later runs.
        return notSaved(what + " and its backup " + paths.backup + " cannot be read (" +
                        source.backupProblem + ")");
    }

    if (!why.empty() || !source.backupProblem.empty()) {
        if (!source.backupProblem.empty())
            what += ", the backup " + paths.backup + " is unusable (" + source.backupProblem + ")";
        logLine(kTag, "%s, starting empty", what.c_str());
    }
    Outcome out{paths.main, {}, ""};
    std::string reason;
    if (useAsStore(openForWriting(paths.main, true), out.handles, reason) == Verdict::Good) return out;
    return notSaved("cannot write " + paths.main + " (" + reason + ")");
}

Outcome openProfile(const Paths& paths) {
    const Probe probe = probeFile(paths.main);
    if (!probe.problem.empty()) return notSaved("cannot open " + paths.main + " (" + probe.problem + ")");
    if (!probe.exists) return replaceMain(paths, false, "");

    Checked checked = openForWriting(paths.main);
    // A file that never got its table (a start stopped at once) makes way for a good copy.
    if (checked.verdict == Verdict::Good && checked.version == 0) {
        checked.db.reset();
        return replaceMain(paths, true, "");
    }
    if (checked.verdict == Verdict::Good) {
        Outcome out{paths.main, {}, ""};
        std::string reason;
        const Verdict verdict = useAsStore(std::move(checked), out.handles, reason);
        if (verdict == Verdict::Good) {
            refreshBackup(out.handles.db.get(), paths);
            return out;
        }
        checked = Checked{verdict, reason, 0, nullptr};
    }
    if (checked.verdict == Verdict::Unwritable) {
        const std::string problem = "cannot write " + paths.main + " (" + checked.reason + ")";
        Checked copy = readCopy(paths.main);
        if (copy.verdict != Verdict::Broken) return playOnCopy(problem, paths.main, std::move(copy));
        checked = std::move(copy);
    }
    return replaceMain(paths, true, checked.reason.empty() ? "damaged" : checked.reason);
}

} // namespace

struct SqliteStore::Connection : Handles {};

void SqliteStore::setFileStepHook(FileStepHook hook) {
    g_fileStepHook = hook;
}

std::unique_ptr<SqliteStore> SqliteStore::open(const std::string& path) {
    Outcome outcome;
    if (path == kMemoryPath) {
        outcome = inMemory("");
    } else {
        std::error_code ec;
        const fs::path parent = fs::path(path).parent_path();
        if (!parent.empty()) fs::create_directories(parent, ec);
        outcome = openProfile(Paths{path});
    }
    std::unique_ptr<Connection> connection;
    if (outcome.handles.db) connection = std::make_unique<Connection>(Connection{std::move(outcome.handles)});
    return std::unique_ptr<SqliteStore>(
        new SqliteStore(std::move(outcome.path), std::move(connection), std::move(outcome.saveProblem)));
}

SqliteStore::SqliteStore(std::string path, std::unique_ptr<Connection> connection, std::string saveProblem)
    : m_path(std::move(path)), m_connection(std::move(connection)), m_saveProblem(std::move(saveProblem)) {}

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
    sqlite3_stmt* remove = m_connection->remove.get();
    sqlite3_stmt* stmt = m_connection->upsert.get();
    bool ok = true;
    for (const auto& [key, entry] : m_pending) {
        int rc = bindText(remove, 1, key);
        if (rc == SQLITE_OK) rc = sqlite3_step(remove);
        sqlite3_reset(remove);
        if (rc == SQLITE_DONE) rc = bindText(stmt, 1, key);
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
    sqlite3_clear_bindings(remove);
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
