// The saved profile as the pages read it: a store holding any values under the profile's keys
// and the options' keys (numbers far out of range, the wrong type, text that is no number or
// no list of inputs) and under other keys. The options are read from it and their page shown;
// the title page, the roster, the map and a battle are built from it and run for a while, a
// reward is credited on top of whatever balance it holds, and the built-in player plays on.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <engine/kv_store.h>

#include "app/FirstPage.h"
#include "autoplay/CampaignPilot.h"
#include "battle/NewGamePage.h"
#include "host/AdmobHelper.h"
#include "host/RecordingHost.h"
#include "meta/MissionChoosePage.h"
#include "meta/OptionsPage.h"
#include "meta/RoleChoosePage.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"
#include "profile/GameOptions.h"

#include "fuzz_support.h"

namespace {

std::vector<std::string> savedKeys() {
    std::vector<std::string> keys;
    auto add = [&keys](std::string_view key, const int*, const bool*) { keys.emplace_back(key); };
    DateSave::forEachField(add);
    DataRole::forEachField(add);
    for (const std::string& key : gameOptions::storedKeys())
        keys.push_back(key);
    return keys;
}

// Each entry: a key byte (a saved key, or a key of its own to follow), a form byte, its value.
std::vector<eng::StoredEntry> entriesFrom(fuzz::Bytes& in) {
    static const std::vector<std::string> keys = savedKeys();
    std::vector<eng::StoredEntry> entries;
    while (!in.empty()) {
        eng::StoredEntry e;
        const std::uint8_t which = in.byte();
        e.key = which < 0xf0 ? keys[which % keys.size()] : std::string(in.chunk());
        switch (in.byte() % 5) {
        case 0:
            e.type = eng::StoredType::Int;
            e.value = std::to_string(in.int32());
            break;
        case 1:
            e.type = eng::StoredType::Bool;
            e.value = in.byte() % 2 ? "true" : "false";
            break;
        case 2:
            e.type = eng::StoredType::String;
            e.value = std::string(in.chunk());
            break;
        case 3:
            e.type = eng::StoredType::Int;
            e.value = std::string(in.chunk());
            break;
        default:
            e.type = eng::StoredType::Bool;
            e.value = std::string(in.chunk());
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

struct HostInstall {
    explicit HostInstall(HostActivity* host) { setHostActivity(host); }
    ~HostInstall() { setHostActivity(nullptr); }
    HostInstall(const HostInstall&) = delete;
    HostInstall& operator=(const HostInstall&) = delete;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Bytes in(data, size);
    auto store = std::make_unique<eng::MemoryStore>();
    store->restore(entriesFrom(in));

    fuzz::EngineForInput run(BRAWLER_RES_ROOT);
    run.engine.files().addSearchPath("res");
    run.engine.setStore(std::move(store));
    RecordingHost host;
    HostInstall install(&host);
    gameOptions::load(run.engine.store());
    run.engine.director().runWithScene(FirstPage::createFirstPageScene());
    if (OptionsPage* options = OptionsPage::open()) {
        run.engine.runFrames(2);
        options->close();
    }

    const std::function<std::shared_ptr<eng::Scene>()> pages[] = {
        FirstPage::createFirstPageScene, RoleChoosePage::createRoleChooseScene,
        MissionChoosePage::createMissionChooseScene, NewGamePage::createNewGamePage};
    for (const auto& page : pages) {
        run.engine.director().replaceScene(page());
        run.engine.runFrames(10);
    }
    creditReward();
    run.engine.stepFrame();

    // Then the built-in player from the title page: it unlocks, buys upgrades and fights on
    // whatever the profile holds.
    run.engine.director().replaceScene(FirstPage::createFirstPageScene());
    auto pilot = std::make_shared<CampaignPilot>();
    run.engine.addFrameStartHook([pilot] { pilot->think(); });
    run.engine.runFrames(400);
    eng::MemoryStore fresh;
    gameOptions::load(fresh);
    return 0;
}
