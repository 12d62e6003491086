/*
 * Answers the game's calls with a log line and, for a rewarded advert, a delayed reward callback.
 * Outside a page each advert gets a thread, kept in m_adverts until waitForAdverts joins it.
 */
#include "host/DesktopHost.h"

#include "engine/log.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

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
#ifdef __EMSCRIPTEN__
        // A page has no threads: a browser timer ends the advert, between frames.
        emscripten_async_call([](void*) { admobRewardFinish(); }, nullptr,
                              static_cast<int>(m_advertLength.count()));
#else
        // The length is captured by value, so the sleeping thread never reads this object.
        m_adverts.emplace_back([length = m_advertLength] {
            std::this_thread::sleep_for(length);
            admobRewardFinish();
        });
#endif
    }
    return true;
}

void DesktopHost::waitForAdverts() {
    // Finished threads need joining too: destroying a joinable std::thread terminates the program.
    for (std::thread& advert : m_adverts)
        advert.join();
    m_adverts.clear();
}
