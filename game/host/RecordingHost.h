// A host that only remembers what the game asked of it: tests and the headless driver read
// the calls back. Game thread only.
#pragma once

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "host/AdmobHelper.h"

struct HostCall {
    std::string name;
    std::string signature;
};

class RecordingHost final : public HostActivity {
public:
    // Every call is recorded, including those to methods the host lacks.
    bool callStaticVoidMethod(const std::string& name, const std::string& signature) override;

    const std::vector<HostCall>& calls() const { return m_calls; }
    std::vector<std::string> callNames() const;
    void clear() { m_calls.clear(); }

    // The methods this host answers to; all five of the game's by default.
    void setMethods(std::set<std::string> methods) { m_methods = std::move(methods); }
    const std::set<std::string>& methods() const { return m_methods; }

    // A replay of a run under a host that showed no adverts says false, so the game lays the
    // same stand-in as it did then.
    bool showsAdverts() const override { return m_showsAdverts; }
    void setShowsAdverts(bool shows) { m_showsAdverts = shows; }

private:
    std::vector<HostCall> m_calls;
    std::set<std::string> m_methods = hostMethodNames();
    bool m_showsAdverts = true;
};
