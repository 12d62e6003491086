// The settings store's open path on a file the user may have damaged or replaced. The first
// byte picks the form of the rest: even, the rest is the file as it is; odd, the rest builds a
// database with a kv table (ours or a look-alike) holding rows of any type and storage class.
// Whatever the file, open gives a store that answers, and a value committed to a store kept
// on the file is there when the file is opened again.
#include <sqlite3.h>

#include <engine/sqlite_store.h>

#include "fuzz_support.h"

namespace {

constexpr const char* kSchemas[] = {
    "CREATE TABLE kv(key TEXT PRIMARY KEY, type INTEGER NOT NULL, value TEXT NOT NULL)",
    "CREATE TABLE kv(key, type, value)",
    "CREATE TABLE kv(key TEXT, type TEXT, value BLOB, extra)",
    "CREATE TABLE other(key, type, value); CREATE VIEW kv AS SELECT * FROM other",
};

void bindValue(sqlite3_stmt* stmt, int index, std::uint8_t kind, std::string_view bytes) {
    switch (kind % 5) {
    case 0:
        sqlite3_bind_text64(stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT, SQLITE_UTF8);
        break;
    case 1: {
        sqlite3_int64 v = 0;
        for (unsigned char c : bytes)
            v = static_cast<sqlite3_int64>((static_cast<std::uint64_t>(v) << 8) | c);
        sqlite3_bind_int64(stmt, index, v);
        break;
    }
    case 2:
        sqlite3_bind_double(stmt, index, static_cast<double>(bytes.size()) / 3.0 - 40.0);
        break;
    case 3:
        sqlite3_bind_blob64(stmt, index, bytes.data(), bytes.size(), SQLITE_TRANSIENT);
        break;
    default:
        sqlite3_bind_null(stmt, index);
    }
}

// Builds the database at path from the input; what SQLite refuses is simply left out.
void buildDatabase(const std::string& path, std::uint8_t shape, fuzz::Bytes& in) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
        sqlite3_close(db);
        return;
    }
    sqlite3_exec(db, kSchemas[(shape >> 1) % std::size(kSchemas)], nullptr, nullptr, nullptr);
    const std::string version = "PRAGMA user_version = " + std::to_string((shape >> 3) % 3);
    sqlite3_exec(db, version.c_str(), nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    const char* sql = (shape >> 1) % std::size(kSchemas) == 3
                          ? "INSERT INTO other VALUES(?1, ?2, ?3)"
                          : "INSERT INTO kv(key, type, value) VALUES(?1, ?2, ?3)";
    if (sqlite3_prepare_v2(db, sql, -1, &insert, nullptr) == SQLITE_OK) {
        while (!in.empty()) {
            const std::uint8_t keyKind = in.byte(), typeKind = in.byte(), valueKind = in.byte();
            bindValue(insert, 1, keyKind, in.chunk());
            // Mostly the codes the store writes, sometimes anything at all.
            if (typeKind < 0xf0)
                sqlite3_bind_int(insert, 2, typeKind % 3);
            else
                bindValue(insert, 2, typeKind, in.chunk());
            bindValue(insert, 3, valueKind, in.chunk());
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
    }
    sqlite3_finalize(insert);
    sqlite3_close(db);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Scratch& scratch = fuzz::Scratch::get();
    scratch.clear();
    const std::string path = (scratch.dir() / "profile.db").string();
    fuzz::Bytes in(data, size);
    const std::uint8_t shape = in.byte();
    if (shape % 2 == 0) {
        scratch.write("profile.db", fuzz::text(data, size).substr(size ? 1 : 0));
    } else {
        buildDatabase(path, shape, in);
    }

    auto store = eng::SqliteStore::open(path);
    for (const eng::StoredEntry& e : store->entries()) {
        store->getInt(e.key, 0);
        store->getBool(e.key, false);
        store->getString(e.key, "");
    }
    store->setInt("fuzz_probe", 7);
    store->commit();
    const bool kept = store->path() == path && store->pendingCount() == 0;
    store.reset();
    if (kept && eng::SqliteStore::open(path)->getInt("fuzz_probe", 0) != 7)
        fuzz::broken("a committed value was lost on opening the file again");
    return 0;
}
