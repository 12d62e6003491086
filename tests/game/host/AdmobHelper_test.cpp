/*
 * Checks both directions of the link between the game and its host: AdmobHelper calls go out to
 * the current HostActivity by method name, and reward callbacks come in, possibly from other
 * threads. A reward callback only posts work; the 50 coins reach the store and DateSave::money in
 * the next engine step, on the game thread. Tests therefore fire, check that nothing changed,
 * step, and check again. The store and DateSave are global state, so each test sets up the balance
 * it relies on.
 */
#include "host/AdmobHelper.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/engine.h"
#include "engine/kv_store.h"
#include "engine/log.h"
#include "host/DesktopHost.h"
#include "host/RecordingHost.h"
#include "profile/DateSave.h"

namespace {

using Callback = void (*)();

// Pairs a function with the label shown in failures. In hostCalls the label is also the exact host
// method name the call must produce.
struct NamedCallback {
    const char* name = "";
    Callback fire = nullptr;
};

const NamedCallback rewardCallbacks[] = {
    {"admobRewardFinish", admobRewardFinish},
    {"rewardUnityGameDone", rewardUnityGameDone},
    {"rewardAdsDone", rewardAdsDone},
    {"admobShopRewardFinish", admobShopRewardFinish},
};

const NamedCallback hostCalls[] = {
    {"loadAdChaping", AdmobHelper::loadAdsGame},
    {"showAdGame", AdmobHelper::showAdsGame},
    {"loadRewardAds_Jni", AdmobHelper::loadRewardAdsGame},
    {"showRewardAdsGameJni", AdmobHelper::showRewardAdsGame},
    {"custermCareJni", AdmobHelper::custermCare},
};

// Compares position by position, so the same entries in another order count as different.
bool sameEntries(const std::vector<eng::StoredEntry>& a, const std::vector<eng::StoredEntry>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i].key != b[i].key || a[i].type != b[i].type || a[i].value != b[i].value) return false;
    }
    return true;
}

class AdmobHelperTest : public ::testing::Test {
protected:
    // Tests register hosts that live on their own stack, so the global pointer is cleared before
    // the next test can call through it.
    ~AdmobHelperTest() override { setHostActivity(nullptr); }

    // Gives -1 when no balance has been written, which sets "never saved" apart from a real
    // amount.
    int storedMoney() { return eng::store().getInt("money", -1); }

    eng::Engine engine;
};

TEST_F(AdmobHelperTest, EachOperationCallsItsHostMethodWithNoArguments) {
    RecordingHost host;
    setHostActivity(&host);
    for (const NamedCallback& call : hostCalls) {
        SCOPED_TRACE(call.name);
        host.clear();
        call.fire();
        ASSERT_EQ(host.calls().size(), 1u);
        EXPECT_EQ(host.calls()[0].name, call.name);
        EXPECT_EQ(host.calls()[0].signature, "()V");
    }
}

// A refused call and an absent host must both leave no trace: no log line and nothing stored, even
// after frames have run.
TEST_F(AdmobHelperTest, MissingMethodOrNoHostIsSilent) {
    RecordingHost bare;
    bare.setMethods({});
    const struct {
        const char* name;
        HostActivity* host;
    } setups[] = {{"host without the methods", &bare}, {"no host", nullptr}};
    for (const auto& setup : setups) {
        SCOPED_TRACE(setup.name);
        setHostActivity(setup.host);
        for (const NamedCallback& call : hostCalls)
            call.fire();
        setAdsOk();
        engine.runFrames(2);
        EXPECT_TRUE(engine.log().lines().empty());
        EXPECT_TRUE(eng::store().entries().empty());
    }
    // The bare host still records the calls it refuses. The pass without a host adds nothing, so
    // the count is one per operation.
    EXPECT_EQ(bare.calls().size(), std::size(hostCalls));
}

// Runs each ordered pair of the four callbacks, including a callback after itself, so two rewards
// waiting for the same frame must both count.
TEST_F(AdmobHelperTest, TwoRewardsInARowAddOneHundredOnceFramesRun) {
    for (const NamedCallback& first : rewardCallbacks) {
        for (const NamedCallback& second : rewardCallbacks) {
            SCOPED_TRACE(std::string(first.name) + " then " + second.name);
            // A fresh store for each pair, followed by a reload, puts the balance back to the
            // default 5000; otherwise the previous pair's 100 coins would carry over.
            engine.setStore(std::make_unique<eng::MemoryStore>());
            DateSave::getData();
            first.fire();
            second.fire();
            // Nothing lands until the game thread picks the work up.
            EXPECT_EQ(storedMoney(), -1);
            EXPECT_EQ(DateSave::money, 5000);

            engine.stepFrame();

            // The store had no balance, so the credit starts from the default: 5000 + 50 + 50.
            EXPECT_EQ(storedMoney(), 5100);
            EXPECT_EQ(DateSave::money, 5100);
        }
    }
}

// A reward adds 50 to the stored and the live balance separately. Here 800 becomes 850 in the
// store while 807 becomes 857 in memory, and the 7 unsaved coins stay unsaved.
TEST_F(AdmobHelperTest, RewardDuringABattleKeepsUnsavedChanges) {
    DateSave::getData();
    DateSave::money = 800;
    DateSave::saveData();
    // Coins picked up and an upgrade made since the last save.
    DateSave::money += 7;
    DateSave::role1_power_level = 4;
    DateSave::isPlayBMG = false;
    // Taken after the unsaved changes but still holding the last save, so the later comparison
    // fails if the reward writes the whole profile.
    std::vector<eng::StoredEntry> before = eng::store().entries();

    rewardAdsDone();
    engine.stepFrame();

    EXPECT_EQ(DateSave::money, 857);
    EXPECT_EQ(DateSave::role1_power_level, 4);
    EXPECT_FALSE(DateSave::isPlayBMG);
    EXPECT_EQ(storedMoney(), 850);
    for (eng::StoredEntry& e : before) {
        if (e.key == "money") e.value = "850";
    }
    EXPECT_TRUE(sameEntries(eng::store().entries(), before));
}

// The sum is capped at the largest int. A stored top - 51 still gets its full 50 and ends at top -
// 1, while top - 10 has room for only 10.
TEST_F(AdmobHelperTest, ARewardOnABalanceNearTheTopStopsThere) {
    constexpr int top = std::numeric_limits<int>::max();
    const struct {
        int stored, credited;
    } cases[] = {{top - 51, top - 1}, {top - 50, top}, {top - 10, top}, {top, top}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        engine.setStore(std::make_unique<eng::MemoryStore>());
        eng::store().setInt("money", c.stored);
        DateSave::getData();
        rewardAdsDone();
        engine.stepFrame();
        EXPECT_EQ(storedMoney(), c.credited);
        EXPECT_EQ(DateSave::money, c.credited);
    }
}

TEST_F(AdmobHelperTest, RewardBeforeAnyLoadOnlyCreditsTheStore) {
    // DateSave is static and may still be loaded from an earlier test, so the flag is cleared by
    // hand.
    DateSave::isLoaded = false;
    DateSave::money = 123;
    eng::store().setInt("money", 40);

    admobShopRewardFinish();
    engine.stepFrame();

    EXPECT_EQ(storedMoney(), 90);
    EXPECT_EQ(DateSave::money, 123);
    // A single entry shows that the credit wrote the balance and no other profile field.
    EXPECT_EQ(eng::store().entries().size(), 1u);
}

TEST_F(AdmobHelperTest, SetAdsOkDoesNothing) {
    DateSave::getData();
    setAdsOk();
    engine.runFrames(2);
    EXPECT_EQ(DateSave::money, 5000);
    EXPECT_TRUE(eng::store().entries().empty());
}

// Two threads fire 400 rewards each, so 2 * 400 * 50 = 40000 coins must arrive whatever the
// interleaving.
TEST_F(AdmobHelperTest, RewardsFromOtherThreadsWhileFramesRunAreAllCredited) {
    DateSave::getData();
    DateSave::money = 1000;
    DateSave::saveData();
    constexpr int threadCount = 2;
    constexpr int rewardsPerThread = 400;

    std::atomic<int> running{threadCount};
    std::vector<std::thread> hosts;
    for (int t = 0; t < threadCount; ++t) {
        hosts.emplace_back([&running, t] {
            for (int i = 0; i < rewardsPerThread; ++i)
                rewardCallbacks[(i + t) % 4].fire();
            running.fetch_sub(1);
        });
    }
    // The game thread keeps changing the profile meanwhile, as a battle does.
    int coinsPickedUp = 0;
    while (running.load() > 0) {
        engine.stepFrame();
        // A plain increment is enough here because credits are applied inside stepFrame, on this
        // same thread.
        ++DateSave::money;
        ++coinsPickedUp;
    }
    for (std::thread& h : hosts)
        h.join();
    // Rewards posted after the loop's last step are still waiting; one more step once the threads
    // have ended collects them.
    engine.stepFrame();

    constexpr int credited = 50 * threadCount * rewardsPerThread;
    EXPECT_EQ(storedMoney(), 1000 + credited);
    // The picked-up coins were never saved, so they show in memory but not in the store.
    EXPECT_EQ(DateSave::money, 1000 + credited + coinsPickedUp);
}

TEST_F(AdmobHelperTest, RecordingHostRecordsCallsInOrderAndAnswersOnlyItsMethods) {
    RecordingHost host;
    host.setMethods({"showAdGame"});
    EXPECT_TRUE(host.callStaticVoidMethod("showAdGame", "()V"));
    EXPECT_FALSE(host.callStaticVoidMethod("loadAdChaping", "()V"));
    EXPECT_FALSE(host.callStaticVoidMethod("somethingElse", "()V"));
    EXPECT_EQ(host.callNames(), (std::vector<std::string>{"showAdGame", "loadAdChaping", "somethingElse"}));

    RecordingHost full;
    for (const NamedCallback& call : hostCalls)
        EXPECT_TRUE(full.callStaticVoidMethod(call.name, "()V"));
    EXPECT_FALSE(full.callStaticVoidMethod("somethingElse", "()V"));
}

TEST_F(AdmobHelperTest, DesktopHostLogsCallsAndCreditsAWatchedAdvert) {
    DateSave::getData();
    DesktopHost host(std::chrono::milliseconds(20));
    setHostActivity(&host);
    AdmobHelper::loadRewardAdsGame();
    AdmobHelper::custermCare();
    AdmobHelper::showRewardAdsGame();

    // Waits until the 20 ms advert has finished. Its reward is only posted by then, so the store
    // is still untouched until the next step.
    host.waitForAdverts();
    EXPECT_EQ(storedMoney(), -1);
    engine.stepFrame();

    // Only the shown advert pays; loading one and opening customer care are logged without a
    // credit.
    EXPECT_EQ(storedMoney(), 5050);
    EXPECT_EQ(DateSave::money, 5050);
    EXPECT_TRUE(engine.log().contains("loadRewardAds_Jni"));
    EXPECT_TRUE(engine.log().contains("custermCareJni"));
    EXPECT_TRUE(engine.log().contains("showRewardAdsGameJni"));
    EXPECT_FALSE(host.callStaticVoidMethod("notAHostMethod", "()V"));
}

// Leaving the inner block destroys the host with two adverts still running. Both rewards must be
// posted before the destructor returns, or the single step afterwards would miss them.
TEST_F(AdmobHelperTest, DesktopHostWaitsForItsAdvertsWhenDestroyed) {
    DateSave::getData();
    {
        DesktopHost host(std::chrono::milliseconds(20));
        setHostActivity(&host);
        AdmobHelper::showRewardAdsGame();
        AdmobHelper::showRewardAdsGame();
        // Unregisters the host before it goes out of scope, so the global pointer never refers to
        // a destroyed object.
        setHostActivity(nullptr);
    }
    engine.stepFrame();

    EXPECT_EQ(storedMoney(), 5100);
    EXPECT_EQ(DateSave::money, 5100);
}

} // namespace

TEST_F(AdmobHelperTest, TheRewardListenerHearsEachCreditOnTheGameThreadInItsFrame) {
    DateSave::getData();
    std::vector<std::int64_t> heard;
    setRewardListener([&] { heard.push_back(engine.frameNumber()); });
    engine.runFrames(3);
    admobRewardFinish();
    rewardAdsDone();
    EXPECT_TRUE(heard.empty()); // posted, not yet run
    engine.stepFrame();
    creditReward(); // what a replay does in the recorded frame
    // Both posted rewards run inside the step that began at frame 3. The direct call comes after
    // that step, when the counter already reads 4.
    EXPECT_EQ(heard, (std::vector<std::int64_t>{3, 3, 4}));
    EXPECT_EQ(storedMoney(), 5150);
    EXPECT_EQ(DateSave::money, 5150);
    // The listener captures locals by reference and has to be removed before they go out of scope.
    // The credit that follows shows that it is no longer called.
    setRewardListener({});
    creditReward();
    EXPECT_EQ(heard.size(), 3u);
}
