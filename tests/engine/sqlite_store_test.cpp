#include "engine/sqlite_store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <grp.h>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <signal.h>
#include <sstream>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "engine/director.h"
#include "engine/engine.h"
#include "engine/node.h"

namespace fs = std::filesystem;
using eng::SqliteStore;
using eng::StoredEntry;
using eng::StoredType;

namespace {

std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int countLinesWith(const std::string& text, const std::string& needle) {
    std::istringstream in(text);
    int count = 0;
    for (std::string line; std::getline(in, line);)
        count += line.find(needle) != std::string::npos;
    return count;
}

// A second connection, to look at the file the way another process would.
class RawDb {
public:
    explicit RawDb(const std::string& path, int flags = SQLITE_OPEN_READWRITE) {
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) == SQLITE_OK)
            sqlite3_busy_timeout(m_db, 1000);
    }
    ~RawDb() { sqlite3_close_v2(m_db); }
    RawDb(const RawDb&) = delete;
    RawDb& operator=(const RawDb&) = delete;

    // The first column of the first row; an error comes back as text so that it shows up in the assertion.
    std::string text(const std::string& sql) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) return error();
        std::string out;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
            out = p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(stmt, 0))) : "<null>";
        } else if (rc != SQLITE_DONE) {
            out = error();
        }
        sqlite3_finalize(stmt);
        return out;
    }
    bool exec(const std::string& sql) {
        return sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == 0;
    }
    bool insert(const std::string& key, int type, const std::string& value) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, "INSERT OR REPLACE INTO kv VALUES(?1, ?2, ?3)", -1, &stmt, nullptr)) {
            return false;
        }
        sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 2, type);
        sqlite3_bind_text(stmt, 3, value.c_str(), -1, SQLITE_TRANSIENT);
        const bool ok = sqlite3_step(stmt) == SQLITE_DONE;
        sqlite3_finalize(stmt);
        return ok;
    }

private:
    std::string error() const { return std::string("<error: ") + sqlite3_errmsg(m_db) + ">"; }

    sqlite3* m_db = nullptr;
};

class SqliteStoreTest : public ::testing::Test {
protected:
    void SetUp() override { useFreshDir(); }
    void TearDown() override {
        removeDir();
        std::error_code ec;
        for (const std::string& dir : m_keptDirs)
            fs::remove_all(dir, ec);
    }

    void removeDir() {
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // A folder beside the test's, kept across useFreshDir() and removed with the test.
    std::string keptDir(const std::string& name) {
        m_keptDirs.push_back(m_dir + "." + name);
        fs::remove_all(m_keptDirs.back());
        return m_keptDirs.back();
    }

    // A new empty directory per test, and per case in the table-driven ones.
    void useFreshDir() {
        if (!m_dir.empty()) removeDir();
        static int counter = 0;
        m_dir = (fs::path(::testing::TempDir()) /
                 ("sqlite_store_" + std::to_string(getpid()) + "_" + std::to_string(++counter)))
                    .string();
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        m_path = m_dir + "/profile.db";
    }

    // Files set aside as broken, without their -wal/-shm companions.
    std::vector<std::string> brokenFiles() const {
        std::vector<std::string> out;
        const std::string prefix = "profile.db.broken-";
        for (const auto& item : fs::directory_iterator(m_dir)) {
            const std::string name = item.path().filename().string();
            const bool sidecar = name.ends_with("-wal") || name.ends_with("-shm");
            if (name.starts_with(prefix) && !sidecar) out.push_back(item.path().string());
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    std::string m_dir;
    std::string m_path;
    std::vector<std::string> m_keptDirs;
};

struct Value {
    std::string key;
    StoredType type = StoredType::String;
    std::string text;
};

void put(eng::KeyValueStore& store, const Value& v) {
    switch (v.type) {
    case StoredType::Int:
        store.setInt(v.key, std::stoi(v.text));
        break;
    case StoredType::Bool:
        store.setBool(v.key, v.text == "true");
        break;
    case StoredType::String:
        store.setString(v.key, v.text);
        break;
    }
}

// Reads the key back as its own type, with a fallback that cannot be mistaken for it.
std::string readBack(eng::KeyValueStore& store, const Value& v) {
    switch (v.type) {
    case StoredType::Int: {
        const int a = store.getInt(v.key, 12345);
        return a == store.getInt(v.key, -12345) ? std::to_string(a) : "<fallback>";
    }
    case StoredType::Bool: {
        const bool a = store.getBool(v.key, true);
        if (a != store.getBool(v.key, false)) return "<fallback>";
        return a ? "true" : "false";
    }
    case StoredType::String: {
        const std::string a = store.getString(v.key, "<fallback>");
        return a == store.getString(v.key, "<other fallback>") ? a : "<fallback>";
    }
    }
    return "<bad type>";
}

void expectEntries(const std::vector<StoredEntry>& got, std::vector<Value> want) {
    std::sort(want.begin(), want.end(), [](const Value& a, const Value& b) { return a.key < b.key; });
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].key, want[i].key);
        EXPECT_EQ(got[i].type, want[i].type) << got[i].key;
        EXPECT_EQ(got[i].value, want[i].text) << got[i].key;
    }
}

const std::vector<Value> kMixedValues = {
    {"audio.volume", StoredType::Int, "-7"},
    {"score.best", StoredType::Int, std::to_string(INT_MAX)},
    {"score.worst", StoredType::Int, std::to_string(INT_MIN)},
    {"audio.muted", StoredType::Bool, "true"},
    {"tutorial.seen", StoredType::Bool, "false"},
    {"player.name", StoredType::String, "Axel"},
    {"player.title", StoredType::String, ""},
};

TEST_F(SqliteStoreTest, ValuesSurviveCloseAndReopen) {
    {
        auto store = SqliteStore::open(m_path);
        ASSERT_EQ(store->path(), m_path);
        for (const Value& v : kMixedValues)
            put(*store, v);
        store->commit();
        EXPECT_EQ(store->pendingCount(), 0u);
    }
    auto store = SqliteStore::open(m_path);
    for (const Value& v : kMixedValues)
        EXPECT_EQ(readBack(*store, v), v.text) << v.key;
    expectEntries(store->entries(), kMixedValues);

    // The open made a one-file backup of what it found, and left no temporary behind.
    RawDb backup(m_path + ".bak", SQLITE_OPEN_READONLY);
    EXPECT_EQ(backup.text("SELECT count(*) FROM kv"), std::to_string(kMixedValues.size()));
    EXPECT_FALSE(fs::exists(m_path + ".bak.tmp"));
    EXPECT_FALSE(fs::exists(m_path + ".bak-wal"));
}

TEST_F(SqliteStoreTest, DestructorCommitsAndLaterWritesReplaceType) {
    {
        auto store = SqliteStore::open(m_path);
        store->setInt("lives", 3);
        store->setString("name", "Blaze");
    }
    {
        auto store = SqliteStore::open(m_path);
        EXPECT_EQ(store->getInt("lives", 0), 3);
        store->setString("lives", "many");
        store->setBool("name", true);
    }
    auto store = SqliteStore::open(m_path);
    expectEntries(store->entries(),
                  {{"lives", StoredType::String, "many"}, {"name", StoredType::Bool, "true"}});
}

TEST_F(SqliteStoreTest, GettersFallBackOnAbsentMistypedOrUnreadableValues) {
    struct Read {
        const char* key;
        std::optional<int> asInt;
        std::optional<bool> asBool;
        std::optional<std::string> asString;
    };
    const std::vector<Read> reads = {
        {"n", 5, {}, {}},         {"b", {}, true, {}},      {"s", {}, {}, "12"},
        {"absent", {}, {}, {}},   {"", {}, {}, {}},         {"bad.int", {}, {}, {}},
        {"huge.int", {}, {}, {}}, {"bad.bool", {}, {}, {}}, {"unknown.type", {}, {}, {}},
    };
    auto check = [&reads](eng::KeyValueStore& store, const char* when) {
        for (const Read& r : reads) {
            SCOPED_TRACE(std::string(when) + " key '" + r.key + "'");
            EXPECT_EQ(store.getInt(r.key, -99), r.asInt.value_or(-99));
            EXPECT_EQ(store.getBool(r.key, false), r.asBool.value_or(false));
            EXPECT_EQ(store.getBool(r.key, true), r.asBool.value_or(true));
            EXPECT_EQ(store.getString(r.key, "fb"), r.asString.value_or("fb"));
        }
    };
    {
        auto store = SqliteStore::open(m_path);
        store->setInt("n", 5);
        store->setBool("b", true);
        store->setString("s", "12");
        check(*store, "pending");
    }
    {
        // Rows no build of ours writes, as a damaged or hand-edited file might hold.
        RawDb raw(m_path);
        ASSERT_TRUE(raw.insert("bad.int", 0, "abc"));
        ASSERT_TRUE(raw.insert("huge.int", 0, "99999999999"));
        ASSERT_TRUE(raw.insert("bad.bool", 1, "yes"));
        ASSERT_TRUE(raw.insert("unknown.type", 9, "x"));
    }
    auto store = SqliteStore::open(m_path);
    check(*store, "stored");
    std::vector<std::string> keys;
    for (const StoredEntry& e : store->entries())
        keys.push_back(e.key);
    EXPECT_EQ(keys, (std::vector<std::string>{"b", "bad.bool", "bad.int", "huge.int", "n", "s"}));
}

TEST_F(SqliteStoreTest, PendingWritesAreReadableButLandOnlyOnCommit) {
    auto store = SqliteStore::open(m_path);
    store->setInt("gold", 1);
    store->commit();

    constexpr int kKeys = 50;
    for (int i = 0; i < kKeys; ++i)
        store->setInt(std::string("k").append(std::to_string(i)), i); // `"k" + `: a false -Wrestrict at -O2
    store->setInt("gold", 2);
    EXPECT_EQ(store->getInt("gold", 0), 2);
    EXPECT_EQ(store->getInt("k49", 0), 49);
    const std::vector<StoredEntry> merged = store->entries();
    EXPECT_EQ(merged.size(), kKeys + 1u);
    EXPECT_TRUE(std::is_sorted(merged.begin(), merged.end(),
                               [](const StoredEntry& a, const StoredEntry& b) { return a.key < b.key; }));
    EXPECT_EQ(store->getInt("gold", 0), 2);

    RawDb other(m_path);
    EXPECT_EQ(other.text("SELECT count(*) FROM kv"), "1");
    EXPECT_EQ(other.text("SELECT value FROM kv WHERE key = 'gold'"), "1");
    store->commit();
    EXPECT_EQ(other.text("SELECT count(*) FROM kv"), std::to_string(kKeys + 1));
    EXPECT_EQ(other.text("SELECT value FROM kv WHERE key = 'gold'"), "2");
    EXPECT_EQ(other.text("SELECT group_concat(value) FROM kv WHERE key IN ('k0', 'k49')"), "0,49");
}

// The host pays a reward while its advert has the app in the background: the write posted
// then must reach the file in that frame, not wait for the clock to run again.
TEST_F(SqliteStoreTest, EngineCommitsEachFrameAlsoWithTheClockStopped) {
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "clock stopped" : "clock running");
        useFreshDir();
        eng::Engine engine;
        engine.setStore(SqliteStore::open(m_path));
        engine.director().runWithScene(std::make_shared<eng::Scene>());
        engine.stepFrame();
        if (background) engine.director().stopAnimation();
        engine.post([] { eng::store().setInt("money", 150); });
        RawDb other(m_path);
        EXPECT_EQ(other.text("SELECT count(*) FROM kv WHERE key = 'money'"), "0");
        engine.stepFrame();
        EXPECT_EQ(other.text("SELECT value FROM kv WHERE key = 'money'"), "150");
    }
}

TEST_F(SqliteStoreTest, FailedCommitLogsOnceAndKeepsWritesForTheNextTry) {
    auto store = SqliteStore::open(m_path);
    RawDb other(m_path);
    ASSERT_TRUE(other.exec("BEGIN IMMEDIATE")); // holds the write lock, as a stuck writer would

    ::testing::internal::CaptureStderr();
    store->commit(); // nothing pending: must not even try to take the lock
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");

    ::testing::internal::CaptureStderr();
    store->setInt("stage", 4);
    store->setString("hero", "Max");
    store->commit();
    store->commit();
    const std::string log = ::testing::internal::GetCapturedStderr();

    EXPECT_EQ(countLinesWith(log, m_path), 1) << log;
    EXPECT_EQ(store->pendingCount(), 2u);
    EXPECT_EQ(store->getInt("stage", 0), 4);
    ASSERT_TRUE(other.exec("COMMIT"));
    EXPECT_EQ(other.text("SELECT count(*) FROM kv"), "0");

    store->commit();
    EXPECT_EQ(store->pendingCount(), 0u);
    EXPECT_EQ(other.text("SELECT group_concat(key || '=' || value) FROM (SELECT * FROM kv ORDER BY key)"),
              "hero=Max,stage=4");
}

TEST_F(SqliteStoreTest, TextWithQuotesAndSqlIsStoredVerbatim) {
    const std::vector<std::string> texts = {
        "it's",
        "\"double\"",
        "'); DROP TABLE kv; --",
        "x' OR '1'='1",
        "?1 :name @v $v",
        "%s%n%d",
        "back\\slash\nnew line\ttab",
        "\xc3\xb1 \xe2\x98\x83",
        std::string("nul\0inside", 10),
    };
    std::vector<Value> want;
    for (const std::string& t : texts)
        want.push_back({"key " + t, StoredType::String, "value " + t});
    {
        auto store = SqliteStore::open(m_path);
        for (const Value& v : want)
            put(*store, v);
    }
    auto store = SqliteStore::open(m_path);
    for (const Value& v : want)
        EXPECT_EQ(store->getString(v.key, "<fallback>"), v.text);
    expectEntries(store->entries(), want);
    RawDb raw(m_path);
    EXPECT_EQ(raw.text("SELECT count(*) FROM sqlite_master WHERE type = 'table'"), "1");
}

// A kv table made by another program may have no unique key, so a plain upsert would add a
// second row beside the old one, and the old one would still be read first.
TEST_F(SqliteStoreTest, WriteReplacesEveryRowOfItsKeyInATableWithoutAUniqueKey) {
    {
        RawDb raw(m_path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        ASSERT_TRUE(raw.exec("CREATE TABLE kv(key TEXT, type TEXT, value BLOB, extra)"));
        ASSERT_TRUE(raw.exec("INSERT INTO kv(key, type, value) VALUES('money', 0, NULL), ('money', 0, '5'),"
                             " ('other', 0, '9')"));
    }
    {
        auto store = SqliteStore::open(m_path);
        store->setInt("money", 7);
        store->commit();
        ASSERT_EQ(store->pendingCount(), 0u);
    }
    auto store = SqliteStore::open(m_path);
    EXPECT_EQ(store->getInt("money", 0), 7);
    EXPECT_EQ(store->getInt("other", 0), 9);
    RawDb raw(m_path, SQLITE_OPEN_READONLY);
    EXPECT_EQ(raw.text("SELECT count(*) FROM kv WHERE key = 'money'"), "1");
}

// Ways a profile file can be unusable; each leaves the bytes that must be kept aside.
struct Damage {
    const char* name;
    std::function<void(const std::string& path)> apply;
};

int pageSize(const std::string& bytes) {
    const int size = (static_cast<unsigned char>(bytes[16]) << 8) | static_cast<unsigned char>(bytes[17]);
    return size == 1 ? 65536 : size;
}

// SQLite then opens the file read-only while every check passes, so no save would ever land.
void askForNewerWriteFormat(const std::string& path) {
    std::string bytes = readFile(path);
    bytes[18] = '\xed';
    writeFile(path, bytes);
}

const std::vector<Damage> kDamages = {
    {"garbage",
     [](const std::string& path) {
         std::string text;
         for (int i = 0; i < 200; ++i)
             text += "these are not the pages you are looking for\n";
         writeFile(path, text);
         writeFile(path + "-wal", "stale journal of the garbage");
     }},
    {"truncated",
     [](const std::string& path) {
         const std::string bytes = readFile(path);
         writeFile(path, bytes.substr(0, bytes.size() / 2));
     }},
    {"corrupted",
     [](const std::string& path) {
         std::string bytes = readFile(path);
         const std::size_t page = static_cast<std::size_t>(pageSize(bytes));
         for (std::size_t at : {page, bytes.size() / 2}) {
             for (std::size_t i = at; i < at + 64 && i < bytes.size(); ++i)
                 bytes[i] = '\xab';
         }
         writeFile(path, bytes);
     }},
    {"newer schema",
     [](const std::string& path) {
         RawDb raw(path);
         raw.exec("PRAGMA user_version = 2");
     }},
    {"header asking for a newer write format", askForNewerWriteFormat},
};

TEST_F(SqliteStoreTest, UnusableFileIsSetAsideAndReplacedByBackupOrEmptyStore) {
    constexpr int kFiller = 300; // enough pages that damage lands inside the tree
    for (const Damage& damage : kDamages) {
        for (const bool withBackup : {false, true}) {
            SCOPED_TRACE(std::string(damage.name) + (withBackup ? " with backup" : " without backup"));
            useFreshDir();
            {
                auto store = SqliteStore::open(m_path);
                for (int i = 0; i < kFiller; ++i)
                    store->setString("fill" + std::to_string(i), std::string(100, 'f'));
                store->setInt("coins", 7);
            }
            SqliteStore::open(m_path).reset(); // the backup now holds coins = 7
            {
                auto store = SqliteStore::open(m_path);
                store->setInt("coins", 8);
            }
            ASSERT_FALSE(fs::exists(m_path + "-wal")) << "the last close should have checkpointed";
            if (!withBackup) fs::remove(m_path + ".bak");
            damage.apply(m_path);
            const bool isFile = fs::is_regular_file(m_path);
            const std::string damaged = isFile ? readFile(m_path) : "";

            ::testing::internal::CaptureStderr();
            auto store = SqliteStore::open(m_path);
            const std::string log = ::testing::internal::GetCapturedStderr();

            const std::vector<std::string> broken = brokenFiles();
            ASSERT_EQ(broken.size(), 1u);
            if (isFile) {
                EXPECT_EQ(readFile(broken[0]), damaged);
            }
            if (std::string(damage.name) == "garbage") {
                EXPECT_EQ(readFile(broken[0] + "-wal"), "stale journal of the garbage");
            }
            EXPECT_EQ(countLinesWith(log, broken[0]), 1) << log;
            EXPECT_EQ(countLinesWith(log, m_path + " "), 1) << log;
            EXPECT_EQ(countLinesWith(log, m_path + ".bak"), withBackup ? 1 : 0) << log;

            ASSERT_EQ(store->path(), m_path);
            EXPECT_EQ(store->getInt("coins", -1), withBackup ? 7 : -1);
            EXPECT_EQ(store->entries().size(), withBackup ? kFiller + 1u : 0u);
            store->setString("after", "works");
            store.reset();
            store = SqliteStore::open(m_path);
            EXPECT_EQ(store->getString("after", ""), "works");
            EXPECT_EQ(brokenFiles().size(), 1u);
        }
    }
}

TEST_F(SqliteStoreTest, UnreadableBackupIsLeftAloneWhenStartingEmpty) {
    writeFile(m_path, "not a database");
    writeFile(m_path + ".bak", "not a backup either");
    auto store = SqliteStore::open(m_path);
    EXPECT_TRUE(store->entries().empty());
    EXPECT_EQ(brokenFiles().size(), 1u);
    EXPECT_EQ(readFile(m_path + ".bak"), "not a backup either");
}

TEST_F(SqliteStoreTest, UnusablePathFallsBackToMemoryWithoutTouchingFiles) {
    const std::string blocker = m_dir + "/not-a-dir";
    writeFile(blocker, "a plain file where a directory should be");
    const std::string path = blocker + "/profile.db";

    ::testing::internal::CaptureStderr();
    auto store = SqliteStore::open(path);
    const std::string log = ::testing::internal::GetCapturedStderr();

    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->path(), ":memory:");
    EXPECT_EQ(countLinesWith(log, path), 1) << log;
    store->setInt("round", 2);
    store->commit();
    EXPECT_EQ(store->getInt("round", 0), 2);
    EXPECT_EQ(readFile(blocker), "a plain file where a directory should be");
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), fs::directory_iterator()), 1);
}

TEST_F(SqliteStoreTest, OpenCreatesMissingDirectoriesAndMemoryPathCreatesNoFile) {
    const std::string nested = m_dir + "/a/b/profile.db";
    {
        auto store = SqliteStore::open(nested);
        EXPECT_EQ(store->path(), nested);
        store->setBool("ok", true);
    }
    EXPECT_TRUE(SqliteStore::open(nested)->getBool("ok", false));

    const fs::path previous = fs::current_path();
    fs::current_path(m_dir);
    {
        auto first = SqliteStore::open(":memory:");
        auto second = SqliteStore::open(":memory:");
        first->setInt("x", 1);
        first->commit();
        EXPECT_EQ(first->getInt("x", 0), 1);
        EXPECT_EQ(second->getInt("x", 0), 0);
        EXPECT_EQ(first->path(), ":memory:");
    }
    fs::current_path(previous);
    for (const auto& item : fs::directory_iterator(m_dir))
        EXPECT_EQ(item.path().filename(), "a");
}

TEST(DefaultStorePath, FollowsXdgDataHomeThenHome) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* expected;
    };
    const Case cases[] = {
        {"/data/xdg", "/home/ryo", "/data/xdg/brawler/profile.db"},
        {"/data/xdg/", "/home/ryo", "/data/xdg/brawler/profile.db"},
        {nullptr, "/home/ryo", "/home/ryo/.local/share/brawler/profile.db"},
        {"", "/home/ryo", "/home/ryo/.local/share/brawler/profile.db"},
        {"relative/xdg", "/home/ryo", "/home/ryo/.local/share/brawler/profile.db"},
    };
    auto saved = [](const char* name) -> std::optional<std::string> {
        const char* v = std::getenv(name);
        return v ? std::optional<std::string>(v) : std::nullopt;
    };
    const auto savedXdg = saved("XDG_DATA_HOME");
    const auto savedHome = saved("HOME");
    auto set = [](const char* name, const char* value) {
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    };
    for (const Case& c : cases) {
        set("XDG_DATA_HOME", c.xdg);
        set("HOME", c.home);
        EXPECT_EQ(eng::defaultStorePath("brawler", "profile.db"), c.expected) << (c.xdg ? c.xdg : "(unset)");
    }
    set("XDG_DATA_HOME", savedXdg ? savedXdg->c_str() : nullptr);
    set("HOME", savedHome ? savedHome->c_str() : nullptr);
}

// A writer killed at a random moment must leave a sound file holding one whole
// frame's writes: every key from the same generation, never a mix, never going back.
TEST_F(SqliteStoreTest, KilledWriterLeavesWholeGenerations) {
    constexpr int kKeys = 50;
    constexpr int kRounds = 20;
    auto key = [](int i) { return std::string("k").append(std::to_string(i)); };
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> delayMs(3, 100);
    int last = 0;
    int roundsWithData = 0;

    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const pid_t child = fork();
        ASSERT_NE(child, -1);
        if (child == 0) {
            auto store = SqliteStore::open(m_path);
            const int start = store->getInt(key(0), 0);
            for (int g = start + 1; g < start + 1000000; ++g) {
                for (int i = 0; i < kKeys; ++i)
                    store->setInt(key(i), g);
                store->commit();
            }
            _exit(0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs(random)));
        kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status));

        if (fs::exists(m_path)) {
            RawDb raw(m_path);
            ASSERT_EQ(raw.text("PRAGMA integrity_check"), "ok");
        }
        auto store = SqliteStore::open(m_path);
        const int generation = store->getInt(key(0), 0);
        for (int i = 1; i < kKeys; ++i)
            ASSERT_EQ(store->getInt(key(i), 0), generation) << key(i);
        EXPECT_GE(generation, last);
        EXPECT_TRUE(brokenFiles().empty());
        last = generation;
        roundsWithData += generation > 0;
    }
    // Without a single committed generation the rounds above would prove nothing.
    EXPECT_GT(roundsWithData, 0);
}

// A player's profile: the money, a name and enough levels that a mix of two copies shows.
void fillProfile(eng::KeyValueStore& store, int money) {
    store.setInt("money", money);
    store.setString("hero", "Axel " + std::to_string(money));
    for (int i = 0; i < 20; ++i)
        store.setInt("level" + std::to_string(i), money + i);
}

std::string entriesText(const std::vector<StoredEntry>& entries) {
    std::string text;
    for (const StoredEntry& e : entries)
        text += e.key + "=" + e.value + ";";
    return text;
}

std::string profileText(int money) {
    eng::MemoryStore store;
    fillProfile(store, money);
    return entriesText(store.entries());
}

// What a second connection reads from a database file; empty when it reads nothing.
std::string fileText(const std::string& path) {
    if (!fs::is_regular_file(path)) return "";
    RawDb raw(path, SQLITE_OPEN_READONLY);
    return raw.text(
        "SELECT group_concat(key || '=' || value || ';', '') FROM (SELECT * FROM kv ORDER BY key)");
}

constexpr int kOlder = 7;
constexpr int kLatest = 8;

// The files as a player's runs leave them: the file holds kLatest and its backup kOlder,
// taken by the start that came between the two saves.
void makeProfile(const std::string& path) {
    fillProfile(*SqliteStore::open(path), kOlder);
    fillProfile(*SqliteStore::open(path), kLatest);
}

// A writer killed after its commit leaves the commit in path's -wal only.
void killWriterAfterSaving(const std::string& path, int money) {
    const pid_t child = fork();
    if (child == 0) {
        auto store = SqliteStore::open(path);
        fillProfile(*store, money);
        store->commit();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
}

// Every name below the folder with what it holds, to show that nothing was moved or changed.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> out;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator(); ++it) {
        const std::string name = it->path().lexically_relative(dir).string();
        if (it->is_symlink()) {
            out[name] = "<link to " + fs::read_symlink(it->path()).string() + ">";
        } else if (it->is_directory()) {
            out[name] = "<folder>";
        } else {
            out[name] = readFile(it->path().string());
        }
    }
    return out;
}

// What changed between two snapshots, by name, so that a failure does not print the bytes.
// A -shm is SQLite's index of the -wal, which any reader may rebuild: it holds no data.
std::string changes(const std::map<std::string, std::string>& before,
                    const std::map<std::string, std::string>& after) {
    std::string out;
    for (const auto& [name, bytes] : before) {
        const auto it = after.find(name);
        if (it == after.end()) {
            out += name + " is gone; ";
        } else if (it->second != bytes && !name.ends_with("-shm")) {
            out += name + " changed; ";
        }
    }
    for (const auto& [name, bytes] : after) {
        // SQLite may leave empty journals beside a file it only read.
        const bool emptyJournal = bytes.empty() && name.ends_with("-wal");
        if (!before.count(name) && !emptyJournal && !name.ends_with("-shm")) out += name + " is new; ";
    }
    return out;
}

// A finished copy of path in rollback-journal mode, as the store makes them.
void copyProfile(const std::string& path, const std::string& copy) {
    fs::copy_file(path, copy);
    RawDb(copy).exec("PRAGMA journal_mode=DELETE");
}

// Each leaves the file missing or empty and says where its last good copy is.
struct Missing {
    const char* name;
    std::function<void(const std::string& path)> apply; // to the files makeProfile left
    const char* source;                                 // the suffix of the copy to start from
    int holds;
    const char* said = " is missing, starting from"; // after the path, in the log
};

const std::vector<Missing> kMissing = {
    {"deleted",
     [](const std::string& path) {
         fs::remove(path);
         fs::remove(path + "-shm");
     },
     ".bak", kOlder},
    // A killed run's -wal, newer than the backup, stays beside the missing file; replayed
    // into the restored copy it would bring money 99 or damage.
    {"deleted with a killed run's journal left",
     [](const std::string& path) {
         killWriterAfterSaving(path, 99); // its start backed up kLatest
         fs::remove(path);
     },
     ".bak", kLatest},
    {"stopped while restoring, the backup damaged since",
     [](const std::string& path) {
         copyProfile(path + ".bak", path + ".tmp");
         fs::remove(path);
         writeFile(path + ".bak", "damaged");
     },
     ".tmp", kOlder},
    {"stopped while backing up, the backup damaged since",
     [](const std::string& path) {
         copyProfile(path, path + ".bak.tmp");
         fs::remove(path);
         writeFile(path + ".bak", "damaged");
     },
     ".bak.tmp", kLatest},
    // As a crash of the file system can leave a file; an empty store must not win over the backup.
    {"emptied",
     [](const std::string& path) {
         writeFile(path, "");
         fs::remove(path + "-shm");
     },
     ".bak", kOlder, " is unusable (it holds no profile); moved it to "},
};

TEST_F(SqliteStoreTest, MissingOrEmptyFileIsRestoredFromItsLastGoodCopyWhichStaysUntouched) {
    for (const Missing& c : kMissing) {
        SCOPED_TRACE(c.name);
        useFreshDir();
        makeProfile(m_path);
        c.apply(m_path);
        auto before = snapshot(m_dir);
        const std::string source = m_path + c.source;

        ::testing::internal::CaptureStderr();
        auto store = SqliteStore::open(m_path);
        const std::string log = ::testing::internal::GetCapturedStderr();

        EXPECT_EQ(store->path(), m_path);
        EXPECT_EQ(store->saveProblem(), "");
        EXPECT_EQ(entriesText(store->entries()), profileText(c.holds));
        EXPECT_EQ(countLinesWith(log, m_path + c.said), 1) << log;
        EXPECT_NE(log.find(" " + source + "\n"), std::string::npos) << log;
        // The backup is not replaced by a store that was not loaded from a good file, and
        // the journals of the missing file are kept aside, not replayed or deleted.
        const auto after = snapshot(m_dir);
        before.erase("profile.db" + std::string(c.source)); // a finished restore copy takes the file's place
        for (const auto& [name, bytes] : before) {
            const bool kept = std::any_of(after.begin(), after.end(), [&](const auto& file) {
                return file.second == bytes &&
                       (file.first == name || file.first.starts_with("profile.db.broken-"));
            });
            EXPECT_TRUE(kept) << name << " was changed or lost";
        }
        store->setInt("money", 10);
        store.reset();
        store = SqliteStore::open(m_path);
        EXPECT_EQ(store->getInt("money", 0), 10);
        EXPECT_EQ(store->getInt("level3", 0), c.holds + 3);
    }
}

TEST_F(SqliteStoreTest, DamagedBackupGoesAsideWhenAGoodFileReplacesIt) {
    makeProfile(m_path);
    fs::remove(m_path);
    writeFile(m_path + ".bak", "a backup that lost its bytes");
    SqliteStore::open(m_path)->setInt("money", 3); // starts empty: the backup is unreadable
    EXPECT_EQ(readFile(m_path + ".bak"), "a backup that lost its bytes");

    SqliteStore::open(m_path).reset(); // a good file now: the backup is refreshed from it
    EXPECT_EQ(fileText(m_path + ".bak"), "money=3;");
    int kept = 0;
    for (const auto& item : fs::directory_iterator(m_dir))
        kept += item.path().filename().string().starts_with("profile.db.bak.broken-") &&
                readFile(item.path().string()) == "a backup that lost its bytes";
    EXPECT_EQ(kept, 1);
}

// Where a run cannot write what it plays, the test opens the store in a child process:
// as a user without rights there (nobody, when the tests run as root, whom permission bits
// do not stop), or with a file size limit, which fails writes the way a full disk does,
// for root too. The child reports what it saw; the parent checks it.
struct ChildReport {
    bool ran = false;
    std::string path;
    std::string problem;
    std::string entries;
    int afterSave = 0; // money read back after a save in the child
    std::string log;
};

constexpr int kCannotDropRights = 3;

ChildReport openInChild(const std::string& path, bool withoutRights, bool fullDisk) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(fds[0]);
        if (withoutRights && geteuid() == 0) {
            const gid_t nobody = 65534;
            if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)
                _exit(kCannotDropRights);
        }
        if (fullDisk) {
            signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{1, 1};
            setrlimit(RLIMIT_FSIZE, &limit);
        }
        dup2(fds[1], STDERR_FILENO); // a pipe, which the size limit does not touch
        std::string report;
        {
            auto store = SqliteStore::open(path);
            report = "\x1e" + store->path() + "\x1f" + store->saveProblem() + "\x1f" +
                     entriesText(store->entries()) + "\x1f";
            store->setInt("money", 1234);
            store->commit();
            report += std::to_string(store->getInt("money", 0));
        }
        if (write(fds[1], report.data(), report.size()) < 0) _exit(2);
        _exit(0);
    }
    close(fds[1]);
    std::string out;
    char buffer[4096];
    for (ssize_t n; (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    ChildReport report;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        report.log = out;
        report.path = WIFEXITED(status) && WEXITSTATUS(status) == kCannotDropRights ? "<cannot drop rights>"
                                                                                    : "<child failed>";
        return report;
    }
    const std::size_t start = out.rfind('\x1e');
    report.log = out.substr(0, start);
    std::vector<std::string> fields;
    std::istringstream in(out.substr(start + 1));
    for (std::string field; std::getline(in, field, '\x1f');)
        fields.push_back(field);
    if (fields.size() != 4) return report;
    report.ran = true;
    report.path = fields[0];
    report.problem = fields[1];
    report.entries = fields[2];
    report.afterSave = std::atoi(fields[3].c_str());
    return report;
}

// Ways a file stays in place and the run plays without saving: the store lives in memory,
// says why, once, and moves and changes nothing.
struct NotSaved {
    const char* name;
    std::function<void(const std::string& dir, const std::string& path)> apply; // to makeProfile's files
    bool withoutRights; // in a child without rights to the test's files
    bool fullDisk;
    int holds;           // the money of the values the run plays on; 0 when nothing can be read
    const char* because; // in the reason given
};

constexpr int kInJournal = kLatest + 1; // saved by a killed run, so only in the -wal

void killWriterLeavingJournal(const std::string& path) {
    killWriterAfterSaving(path, kInJournal);
}

void readOnly(const std::string& dir, const std::vector<std::string>& files) {
    for (const std::string& file : files)
        fs::permissions(file, fs::perms(0444));
    fs::permissions(dir, fs::perms(0555));
}

const std::vector<NotSaved> kNotSaved = {
    {"a folder at the path",
     [](const std::string&, const std::string& path) {
         fs::remove(path);
         fs::create_directory(path);
         writeFile(path + "/inside", "kept");
     },
     false, false, 0, "folder"},
    {"a link to itself at the path",
     [](const std::string&, const std::string& path) {
         fs::remove(path);
         fs::create_symlink(fs::path(path).filename(), path);
     },
     false, false, 0, "symbolic links"},
    {"no permission to read",
     [](const std::string&, const std::string& path) { fs::permissions(path, fs::perms::none); }, true, false,
     0, "Permission denied"},
    {"read-only folder",
     [](const std::string& dir, const std::string& path) {
         fs::permissions(path, fs::perms(0666));
         fs::permissions(dir, fs::perms(0555));
     },
     true, false, kLatest, "cannot write"},
    {"read-only file and folder",
     [](const std::string& dir, const std::string& path) {
         readOnly(dir, {path, path + ".bak"});
     },
     true, false, kLatest, "cannot write"},
    {"read-only file and folder, a killed run's journal beside",
     [](const std::string& dir, const std::string& path) {
         killWriterLeavingJournal(path);
         readOnly(dir, {path, path + "-wal", path + "-shm", path + ".bak"});
     },
     true, false, kInJournal, "cannot write"},
    {"full disk", [](const std::string&, const std::string&) {}, false, true, kLatest, "cannot write"},
    {"full disk, a killed run's journal beside",
     [](const std::string&, const std::string& path) { killWriterLeavingJournal(path); }, false, true,
     kInJournal, "cannot write"},
};

TEST_F(SqliteStoreTest, FileThatCannotBeOpenedOrWrittenStaysAndTheRunSaysProgressIsNotSaved) {
    for (const NotSaved& c : kNotSaved) {
        SCOPED_TRACE(c.name);
        useFreshDir();
        makeProfile(m_path);
        c.apply(m_dir, m_path);
        const auto before = snapshot(m_dir);

        ChildReport seen;
        if (c.withoutRights || c.fullDisk) {
            seen = openInChild(m_path, c.withoutRights, c.fullDisk);
        } else {
            ::testing::internal::CaptureStderr();
            {
                auto store = SqliteStore::open(m_path);
                seen.ran = true;
                seen.path = store->path();
                seen.problem = store->saveProblem();
                seen.entries = entriesText(store->entries());
                store->setInt("money", 1234);
                store->commit();
                seen.afterSave = store->getInt("money", 0);
            }
            seen.log = ::testing::internal::GetCapturedStderr();
        }
        fs::permissions(m_dir, fs::perms(0755));
        if (seen.path == "<cannot drop rights>") {
            ADD_FAILURE() << "cannot run as a user without rights to the test's files";
            continue;
        }
        ASSERT_TRUE(seen.ran) << seen.path << "\n" << seen.log;
        EXPECT_EQ(seen.path, ":memory:");
        EXPECT_NE(seen.problem.find(m_path), std::string::npos) << seen.problem;
        EXPECT_NE(seen.problem.find(c.because), std::string::npos) << seen.problem;
        EXPECT_EQ(seen.entries, c.holds ? profileText(c.holds) : "");
        EXPECT_EQ(seen.afterSave, 1234); // the run plays on
        EXPECT_EQ(countLinesWith(seen.log, "will not be saved"), 1) << seen.log;
        EXPECT_EQ(countLinesWith(seen.log, "store:"), 1) << seen.log;
        EXPECT_EQ(changes(before, snapshot(m_dir)), "");
    }
}

// The store's files after a start: the ways a recovery begins, and which profile is the
// last good one there.
struct StartState {
    const char* name;
    std::function<void(const std::string& path)> apply; // to the files makeProfile left
    int lastGood;
};

const std::vector<StartState> kStartStates = {
    {"missing file",
     [](const std::string& path) {
         fs::remove(path);
         fs::remove(path + "-shm");
     },
     kOlder},
    {"missing file, a killed run's journal beside it",
     [](const std::string& path) {
         killWriterAfterSaving(path, 99); // its start backed up kLatest
         fs::remove(path);
     },
     kLatest},
    {"damaged file and journal",
     [](const std::string& path) {
         writeFile(path, std::string(9000, 'x'));
         writeFile(path + "-wal", "stale journal of the garbage");
     },
     kOlder},
    {"header asking for a newer write format", askForNewerWriteFormat, kOlder},
    {"good file, older backup", [](const std::string&) {}, kLatest},
};

// A kill lands between two changes to files: SQLite's (through a VFS laid over the default
// one) and the store's own (through its hook). The child counts them and stops dead before
// the one it was told, as a kill would stop it.
namespace stops {

constexpr int kStoppedExit = 86;
int g_left = 0;

void step() {
    if (--g_left == 0) _exit(kStoppedExit);
}

sqlite3_vfs* g_base = nullptr;
sqlite3_vfs g_vfs;
sqlite3_io_methods g_methods;

struct File {
    sqlite3_file base;
    sqlite3_file* real;
};

sqlite3_file* real(sqlite3_file* file) {
    return reinterpret_cast<File*>(file)->real;
}
const sqlite3_io_methods& io(sqlite3_file* file) {
    return *real(file)->pMethods;
}

void install() {
    g_base = sqlite3_vfs_find(nullptr);
    g_vfs = *g_base;
    g_vfs.zName = "stops";
    g_vfs.szOsFile = static_cast<int>(sizeof(File)) + g_base->szOsFile;
    g_vfs.xOpen = [](sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
        auto* mine = reinterpret_cast<File*>(file);
        mine->real = reinterpret_cast<sqlite3_file*>(mine + 1);
        if (flags & SQLITE_OPEN_CREATE) step();
        const int rc = g_base->xOpen(g_base, name, mine->real, flags, outFlags);
        mine->base.pMethods = mine->real->pMethods ? &g_methods : nullptr;
        return rc;
    };
    g_vfs.xDelete = [](sqlite3_vfs*, const char* name, int syncDir) {
        step();
        return g_base->xDelete(g_base, name, syncDir);
    };
    g_methods.iVersion = 3;
    g_methods.xClose = [](sqlite3_file* f) { return io(f).xClose(real(f)); };
    g_methods.xRead = [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
        return io(f).xRead(real(f), b, n, at);
    };
    g_methods.xWrite = [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
        step();
        return io(f).xWrite(real(f), b, n, at);
    };
    g_methods.xTruncate = [](sqlite3_file* f, sqlite3_int64 size) {
        step();
        return io(f).xTruncate(real(f), size);
    };
    g_methods.xSync = [](sqlite3_file* f, int flags) {
        step();
        return io(f).xSync(real(f), flags);
    };
    g_methods.xFileSize = [](sqlite3_file* f, sqlite3_int64* size) { return io(f).xFileSize(real(f), size); };
    g_methods.xLock = [](sqlite3_file* f, int level) { return io(f).xLock(real(f), level); };
    g_methods.xUnlock = [](sqlite3_file* f, int level) { return io(f).xUnlock(real(f), level); };
    g_methods.xCheckReservedLock = [](sqlite3_file* f, int* out) {
        return io(f).xCheckReservedLock(real(f), out);
    };
    g_methods.xFileControl = [](sqlite3_file* f, int op, void* arg) {
        return io(f).xFileControl(real(f), op, arg);
    };
    g_methods.xSectorSize = [](sqlite3_file* f) { return io(f).xSectorSize(real(f)); };
    g_methods.xDeviceCharacteristics = [](sqlite3_file* f) { return io(f).xDeviceCharacteristics(real(f)); };
    g_methods.xShmMap = [](sqlite3_file* f, int page, int size, int extend, void volatile** out) {
        return io(f).xShmMap(real(f), page, size, extend, out);
    };
    g_methods.xShmLock = [](sqlite3_file* f, int offset, int n, int flags) {
        return io(f).xShmLock(real(f), offset, n, flags);
    };
    g_methods.xShmBarrier = [](sqlite3_file* f) { io(f).xShmBarrier(real(f)); };
    g_methods.xShmUnmap = [](sqlite3_file* f, int deleteFlag) {
        return io(f).xShmUnmap(real(f), deleteFlag);
    };
    g_methods.xFetch = [](sqlite3_file* f, sqlite3_int64 at, int n, void** out) {
        return io(f).xFetch(real(f), at, n, out);
    };
    g_methods.xUnfetch = [](sqlite3_file* f, sqlite3_int64 at, void* p) {
        return io(f).xUnfetch(real(f), at, p);
    };
    sqlite3_vfs_register(&g_vfs, 1);
    SqliteStore::setFileStepHook(&step);
}

// Starts and closes the store in a child that stops before its stepth change to a file;
// false when the start and close took fewer changes than that.
bool startStoppedAt(const std::string& path, int stepToStopAt) {
    const pid_t child = fork();
    if (child == 0) {
        // The child's log lines are not the test's.
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        g_left = stepToStopAt;
        install();
        SqliteStore::open(path).reset();
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status)) << "the child crashed at step " << stepToStopAt;
    return WIFEXITED(status) && WEXITSTATUS(status) == kStoppedExit;
}

} // namespace stops

// Damaged bytes are kept aside: every file of the start that no open may lose is still
// somewhere among the files named after the profile.
void expectKept(const std::map<std::string, std::string>& mustKeep, const std::string& dir) {
    const auto now = snapshot(dir);
    for (const auto& [name, bytes] : mustKeep) {
        const bool kept =
            std::any_of(now.begin(), now.end(), [&bytes](const auto& file) { return file.second == bytes; });
        EXPECT_TRUE(kept) << name << " was lost";
    }
}

TEST_F(SqliteStoreTest, KillAtEveryStepOfAStartKeepsTheLastGoodProfile) {
    constexpr int kKillsInARow = 2; // the start after a kill is killed at the same step too
    for (const StartState& state : kStartStates) {
        SCOPED_TRACE(state.name);
        useFreshDir();
        makeProfile(m_path);
        state.apply(m_path);
        const std::string start = keptDir("start");
        fs::copy(m_dir, start);
        // The damaged file and any journal beside a damaged or missing file.
        std::map<std::string, std::string> mustKeep;
        if (!fs::exists(m_path) || state.lastGood == kOlder) {
            for (const auto& [name, bytes] : snapshot(start)) {
                if (!name.ends_with(".bak") && !name.ends_with("-shm")) mustKeep[name] = bytes;
            }
        }

        const std::string backupHeld = fileText(start + "/profile.db.bak");
        ASSERT_NE(backupHeld, "");

        int steps = 0;
        for (int stopAt = 1;; ++stopAt) {
            SCOPED_TRACE("stopped before step " + std::to_string(stopAt));
            useFreshDir();
            fs::copy(start, m_dir);
            bool stopped = stops::startStoppedAt(m_path, stopAt);
            if (!stopped) {
                steps = stopAt - 1;
                break;
            }
            for (int kill = 1; kill < kKillsInARow && stopped; ++kill)
                stopped = stops::startStoppedAt(m_path, stopAt);
            // The backup is whole at every step: the old copy until the new one is in place.
            const std::string backup = fileText(m_path + ".bak");
            EXPECT_TRUE(backup == backupHeld || backup == profileText(state.lastGood)) << backup;

            ::testing::internal::CaptureStderr();
            auto store = SqliteStore::open(m_path);
            ::testing::internal::GetCapturedStderr();
            ASSERT_EQ(store->path(), m_path);
            ASSERT_EQ(entriesText(store->entries()), profileText(state.lastGood));
            store.reset();
            EXPECT_EQ(fileText(m_path + ".bak"), profileText(state.lastGood));
            expectKept(mustKeep, m_dir);
            ASSERT_LE(brokenFiles().size(), 1u);
        }
        // A start that changes nothing would make every round above pass without a kill.
        EXPECT_GT(steps, 3);
    }
}

} // namespace
