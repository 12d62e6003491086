#include "host/DesktopHost.h"

#include "engine/log.h"

DesktopHost::DesktopHost(std::chrono::milliseconds advertLength) : m_advertLength(advertLength) {}

DesktopHost::~DesktopHost() {
    waitForAdverts();
}

bool DesktopHost::callStaticVoidMethod(const std::string& name, const std::string& signature) {
    if (!hostMethodNames().contains(name)) {
        eng::logLine("host", "no method %s%s", name.c_str(), signature.c_str());
        return false;
    }
    eng::logLine("host", "call %s%s", name.c_str(), signature.c_str());
    if (name == "showRewardAdsGameJni") {
        m_adverts.emplace_back([length = m_advertLength] {
            std::this_thread::sleep_for(length);
            admobRewardFinish();
        });
    }
    return true;
}

void DesktopHost::waitForAdverts() {
    for (std::thread& advert : m_adverts)
        advert.join();
    m_adverts.clear();
}
