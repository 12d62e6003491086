/*
 * Gives the script driver its view of the game: dumps return JSON built from the state at the time
 * of the call, and commands change the running game. A command handler answers with an empty
 * string when it has done its work and with a usage text when its arguments do not fit. The host
 * dump keeps a reference, so the host must outlive the driver.
 */
#include "game_driver.h"

#include <thread>

#include <nlohmann/json.hpp>

#include <engine/engine.h>
#include <engine/kv_store.h>
#include <script_driver.h>

#include "battle/debug_boxes.h"
#include "host/AdmobHelper.h"
#include "host/RecordingHost.h"
#include "profile/GameOptions.h"
#include "profile/ProfileDump.h"

void addGameDriverCommands(eng::ScriptDriver& driver, RecordingHost& host) {
    driver.addDump("profile", [] { return profileDump(); });
    driver.addDump("options", [] { return gameOptions::dump(); });
    driver.addDump("store", [] {
        nlohmann::json j = nlohmann::json::object();
        for (const eng::StoredEntry& e : eng::store().entries()) {
            switch (e.type) {
            case eng::StoredType::Int: {
                int v = 0;
                eng::parseStoredInt(e.value, v);
                j[e.key] = v;
                break;
            }
            case eng::StoredType::Bool:
                // Only the exact text "true" dumps as true; other stored text comes out as false.
                j[e.key] = e.value == "true";
                break;
            case eng::StoredType::String:
                j[e.key] = e.value;
                break;
            }
        }
        return j;
    });
    driver.addDump("host", [&host] {
        nlohmann::json calls = nlohmann::json::array();
        for (const HostCall& c : host.calls())
            calls.push_back({{"name", c.name}, {"signature", c.signature}});
        return nlohmann::json{{"calls", calls}};
    });
    driver.addCommand("debug", [](const std::vector<std::string>& args) -> std::string {
        if (args.size() != 2 || args[0] != "boxes" || (args[1] != "on" && args[1] != "off"))
            return "usage: debug boxes on|off";
        setBattleDebugBoxes(args[1] == "on");
        return {};
    });
    // The host reports rewards from its own thread; the reward lands at the start of
    // the next frame, which this command steps.
    driver.addCommand("reward", [](const std::vector<std::string>& args) -> std::string {
        if (!args.empty()) return "usage: reward";
        std::thread hostThread([] { admobRewardFinish(); });
        // The join makes sure the reward has been reported before the frame begins; without it the
        // step could run first, and the script's next command would not yet see the reward.
        hostThread.join();
        eng::Engine::current().stepFrame();
        return {};
    });
}
