#include "autoplay_run.h"

#include <cstdio>
#include <memory>

#include <nlohmann/json.hpp>

#include <engine/director.h>
#include <engine/engine.h>

#include "autoplay/BattlePilot.h"
#include "autoplay/BattleWatch.h"
#include "autoplay/CampaignPilot.h"
#include "battle/NewGamePage.h"
#include "options.h"
#include "profile/DataRole.h"
#include "profile/DateSave.h"

namespace {

// A battle that is not decided within this many frames (20 minutes of play) counts as stuck.
constexpr long long kDefaultBattleBudget = 48000;
// The whole game, when no budget is given: six hours of play.
constexpr long long kDefaultCampaignBudget = 864000;

void printLine(const nlohmann::json& j) {
    std::fputs((j.dump() + "\n").c_str(), stdout);
    std::fflush(stdout);
}

int runOneBattle(const Options& opt) {
    eng::Engine& engine = eng::Engine::current();
    auto pilot = std::make_shared<BattlePilot>();
    engine.addFrameStartHook([pilot] { pilot->think(); });
    BattleWatch watch;
    const long long budget = opt.maxFrames >= 0 ? opt.maxFrames : kDefaultBattleBudget;
    while (engine.frameNumber() < budget && !engine.director().hasEnded()) {
        engine.stepFrame();
        if (auto summary = watch.look(engine.frameNumber())) {
            printLine(summary->toJson());
            return 0;
        }
    }
    nlohmann::json j{{"result", "unfinished"}, {"frames", engine.frameNumber()}};
    printLine(j);
    std::fprintf(stderr, "brawler: the battle was not decided within %lld frames\n", budget);
    return 1;
}

int runCampaign(const Options& opt) {
    eng::Engine& engine = eng::Engine::current();
    auto campaign = std::make_shared<CampaignPilot>();
    engine.addFrameStartHook([campaign] { campaign->think(); });
    const long long budget = opt.maxFrames >= 0 ? opt.maxFrames : kDefaultCampaignBudget;
    while (engine.frameNumber() < budget && !engine.director().hasEnded() && !campaign->finished()) {
        engine.stepFrame();
        for (const BattleSummary& s : campaign->takeSummaries())
            printLine(s.toJson());
        // A battle nobody can decide would hold the campaign until its budget runs out.
        if (campaign->battleUndecidedFor(engine.frameNumber()) > kDefaultBattleBudget) {
            const nlohmann::json battle = battleDump();
            printLine({{"result", "unfinished"},
                       {"frames", kDefaultBattleBudget},
                       {"stage", DateSave::nowPlayBigStageNumber},
                       {"mission", DateSave::nowPlayLittleMissionNumber},
                       {"hero", DataRole::role_choose_index}});
            printLine(campaign->report(engine.frameNumber()));
            std::fprintf(stderr, "brawler: a battle was not decided within %lld frames: %s\n",
                         kDefaultBattleBudget, battle.dump().c_str());
            return 1;
        }
    }
    printLine(campaign->report(engine.frameNumber()));
    return 0;
}

} // namespace

int runAutoplayHeadless(const Options& opt) {
    return opt.campaign ? runCampaign(opt) : runOneBattle(opt);
}

void installAutoplay() {
    // The window never stops on its own account: the campaign pilot plays on after each
    // battle, through the menus, as a person would.
    auto campaign = std::make_shared<CampaignPilot>();
    eng::Engine::current().addFrameStartHook([campaign] {
        campaign->think();
        campaign->takeSummaries();
    });
}
