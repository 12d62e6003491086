// The host of desktop runs: logs every call and pretends each rewarded advert is watched to
// the end, crediting it from a thread of its own as a real host may (in a page, from a
// browser timer). Destroy it before the engine: the destructor waits for pending adverts,
// whose callbacks post to the engine.
#pragma once

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "host/AdmobHelper.h"

class DesktopHost final : public HostActivity {
public:
    explicit DesktopHost(std::chrono::milliseconds advertLength = std::chrono::milliseconds(300));
    ~DesktopHost() override;
    DesktopHost(const DesktopHost&) = delete;
    DesktopHost& operator=(const DesktopHost&) = delete;

    // Game thread only, like every call into the host.
    bool callStaticVoidMethod(const std::string& name, const std::string& signature) override;
    bool showsAdverts() const override { return false; }

    // Blocks until every advert shown so far has delivered its reward callback.
    void waitForAdverts();

private:
    std::chrono::milliseconds m_advertLength{300};
    std::vector<std::thread> m_adverts;
};
