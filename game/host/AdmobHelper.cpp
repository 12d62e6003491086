#include "host/AdmobHelper.h"

#include <atomic>

#include "common/saturating.h"
#include "engine/engine.h"
#include "engine/kv_store.h"
#include "profile/DateSave.h"

namespace {

std::atomic<HostActivity*> currentHost{nullptr};
std::function<void()> rewardListener;

constexpr int rewardCoins = 50;

void callHost(const char* method) {
    HostActivity* host = currentHost.load();
    if (!host) return;
    // A host without the method simply has nothing to do for it.
    host->callStaticVoidMethod(method, "()V");
}

void postReward() {
    if (!eng::Engine::exists()) return;
    eng::Engine::current().post([] { creditReward(); });
}

} // namespace

// Credits the stored balance rather than reloading and saving the whole profile: a reload
// would throw away coins a running battle has counted but not yet saved.
void creditReward() {
    eng::KeyValueStore& store = eng::store();
    store.setInt("money", saturatingAdd(store.getInt("money", DateSave::startingMoney), rewardCoins));
    if (DateSave::isLoaded) DateSave::money = saturatingAdd(DateSave::money, rewardCoins);
    if (rewardListener) rewardListener();
}

void setRewardListener(std::function<void()> listener) {
    rewardListener = std::move(listener);
}

void setHostActivity(HostActivity* host) {
    currentHost.store(host);
}
HostActivity* hostActivity() {
    return currentHost.load();
}

std::set<std::string> hostMethodNames() {
    return {"loadAdChaping", "showAdGame", "loadRewardAds_Jni", "showRewardAdsGameJni", "custermCareJni"};
}

void AdmobHelper::loadAdsGame() {
    callHost("loadAdChaping");
}
void AdmobHelper::showAdsGame() {
    callHost("showAdGame");
}
void AdmobHelper::loadRewardAdsGame() {
    callHost("loadRewardAds_Jni");
}
void AdmobHelper::showRewardAdsGame() {
    callHost("showRewardAdsGameJni");
}
void AdmobHelper::custermCare() {
    callHost("custermCareJni");
}

void setAdsOk() {}
void admobRewardFinish() {
    postReward();
}
void rewardUnityGameDone() {
    postReward();
}
void rewardAdsDone() {
    postReward();
}
void admobShopRewardFinish() {
    postReward();
}
