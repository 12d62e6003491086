/*
 * Logs each call before looking its name up, so refused calls are listed too, in call order with
 * duplicates kept.
 */
#include "host/RecordingHost.h"

bool RecordingHost::callStaticVoidMethod(const std::string& name, const std::string& signature) {
    m_calls.push_back({name, signature});
    return m_methods.contains(name);
}

std::vector<std::string> RecordingHost::callNames() const {
    std::vector<std::string> names;
    names.reserve(m_calls.size());
    for (const HostCall& call : m_calls)
        names.push_back(call.name);
    return names;
}
