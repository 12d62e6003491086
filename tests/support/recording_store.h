// A memory store that remembers every call in order, for tests of load and save orders.
#pragma once

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <engine/kv_store.h>

struct StoreCall {
    std::string op;
    std::string key;
    std::string value; // the fallback of a getter, the value of a setter
    bool operator==(const StoreCall&) const = default;
};

inline std::ostream& operator<<(std::ostream& os, const StoreCall& c) {
    return os << c.op << "(" << c.key << ", " << c.value << ")";
}

// A memory store that remembers every call in order.
class RecordingStore final : public eng::KeyValueStore {
public:
    int getInt(std::string_view key, int fallback) override {
        noteGet("getInt", key, std::to_string(fallback));
        return m_inner.getInt(key, fallback);
    }
    bool getBool(std::string_view key, bool fallback) override {
        noteGet("getBool", key, fallback ? "true" : "false");
        return m_inner.getBool(key, fallback);
    }
    std::string getString(std::string_view key, std::string_view fallback) override {
        noteGet("getString", key, std::string(fallback));
        return m_inner.getString(key, fallback);
    }
    void setInt(std::string_view key, int value) override {
        calls.push_back({"setInt", std::string(key), std::to_string(value)});
        m_inner.setInt(key, value);
    }
    void setBool(std::string_view key, bool value) override {
        calls.push_back({"setBool", std::string(key), value ? "true" : "false"});
        m_inner.setBool(key, value);
    }
    void setString(std::string_view key, std::string_view value) override {
        calls.push_back({"setString", std::string(key), std::string(value)});
        m_inner.setString(key, value);
    }
    std::vector<eng::StoredEntry> entries() override { return m_inner.entries(); }

    std::vector<StoreCall> calls;
    std::function<void()> beforeGet; // runs before each getter

private:
    void noteGet(const char* op, std::string_view key, std::string fallback) {
        if (beforeGet) beforeGet();
        calls.push_back({op, std::string(key), std::move(fallback)});
    }
    eng::MemoryStore m_inner;
};
