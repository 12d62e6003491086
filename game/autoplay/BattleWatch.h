// Follows battles from the outside: notices when one starts and when it is decided, and
// sums it up as a player would tell it (result, frames, kills, coins picked up, life left).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

class NewGamePage;

struct BattleSummary {
    std::string result; // "won" or "lost"
    std::int64_t frames = 0;
    int kills = 0;
    int coins = 0;
    int life = 0;
    int stage = 0;
    int mission = 0;
    int hero = 0;

    nlohmann::json toJson() const;
};

class BattleWatch {
public:
    // Call once a frame (after the pilot looked). Returns the summary in the frame a battle is
    // decided; nothing otherwise.
    std::optional<BattleSummary> look(std::int64_t frame);
    bool inBattle() const { return m_page != nullptr; }
    // How long the battle on screen has gone undecided; 0 when none is.
    std::int64_t undecidedFor(std::int64_t frame) const {
        return m_page && !m_decided ? frame - m_startFrame : 0;
    }

private:
    const NewGamePage* m_page = nullptr; // identity only, never dereferenced
    std::int64_t m_startFrame = 0;
    int m_moneyAtStart = 0;
    bool m_decided = false;
};
