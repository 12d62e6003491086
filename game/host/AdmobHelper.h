// The bridge to the host activity that shows adverts and opens the store's rating page.
// The game calls the host's static methods by name and never waits for an outcome; the host
// calls back through the free functions below, from whatever thread it likes.
#pragma once

#include <functional>
#include <set>
#include <string>

class HostActivity {
public:
    virtual ~HostActivity() = default;
    // Calls the host's static method by name and JNI-style signature; false when no such method.
    virtual bool callStaticVoidMethod(const std::string& name, const std::string& signature) = 0;
    // False for a host that pays rewarded adverts without showing one, so the game lays its
    // own stand-in over the page.
    virtual bool showsAdverts() const { return true; }
};

// Not owned; it must outlive every call made while it is set. nullptr = no host, every call silent.
void setHostActivity(HostActivity* host);
HostActivity* hostActivity();

// The names of the five static methods the game calls on the host.
std::set<std::string> hostMethodNames();

class AdmobHelper {
public:
    AdmobHelper() = delete;

    static void loadAdsGame();
    static void showAdsGame();
    static void loadRewardAdsGame();
    static void showRewardAdsGame();
    static void custermCare();
};

// Host callbacks. Safe from any thread: the work is posted to the game thread and runs at the
// start of the next frame, so it never interleaves with the game's own profile changes.
// Each reward callback credits one reward; the four differ only in which advert service finished.
void setAdsOk();
void admobRewardFinish();
void rewardUnityGameDone();
void rewardAdsDone();
void admobShopRewardFinish();

// Game thread: the work every reward callback posts, run now (a replay credits a recorded
// reward in the frame it landed in).
void creditReward();
// Game thread: runs after every credited reward (a recorder writes it down); empty clears.
void setRewardListener(std::function<void()> listener);
