// The player's options in the store: the defaults are the game as it is and write nothing,
// each option comes back from the store it was saved in, a damaged value falls back to its
// default with one log line, and a binding another control holds is refused.
#include "game_fixture.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <engine/kv_store.h>
#include <engine/log.h>

#include "battle/Shake.h"
#include "battle/input_bindings.h"
#include "profile/GameOptions.h"

namespace {

// gameOptions keeps the options in force outside the test object, so the fixture loads them from
// this engine's store at the start and from an empty store at the end. Without the second load,
// one test's volumes and bindings would still be in force in the next.
class GameOptionsTest : public GameFixture {
protected:
    GameOptionsTest() { gameOptions::load(engine.store()); }
    ~GameOptionsTest() override {
        eng::MemoryStore fresh;
        gameOptions::load(fresh);
    }
    // The options as a fresh start on a copy of this store would read them.
    nlohmann::json reloaded() {
        // The options are loaded from a copy of the entries, dumped, and then loaded from the live
        // store again. Without that last load, a later change in the same test would not be tied
        // to engine.store(), where the next reload looks for it.
        eng::MemoryStore copy;
        copy.restore(engine.store().entries());
        gameOptions::load(copy);
        nlohmann::json j = gameOptions::dump();
        gameOptions::load(engine.store());
        return j;
    }
    std::vector<std::string> optionKeys() {
        std::vector<std::string> keys;
        // Entries without the options' prefix are left out, so other data in the store cannot pass
        // for a saved option.
        for (const eng::StoredEntry& e : engine.store().entries())
            if (e.key.starts_with(gameOptions::kPrefix)) keys.push_back(e.key);
        return keys;
    }
};

// The lists match only in the same order, since inputs and controls are compared by position. The
// size check comes first because the loop indexes b by the length of a.
bool sameBindings(const std::vector<eng::InputBinding>& a, const std::vector<eng::InputBinding>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].input != b[i].input || a[i].control != b[i].control) return false;
    return true;
}

TEST_F(GameOptionsTest, DefaultsAreTheGameAsItIsAndWriteNothing) {
    const GameOptions& o = gameOptions::current();
    EXPECT_EQ(o.musicVolume, 100);
    EXPECT_EQ(o.effectsVolume, 100);
    EXPECT_FALSE(o.fullScreen);
    EXPECT_TRUE(o.screenShake);
    EXPECT_FALSE(o.gentleEnemies);
    const eng::ControlBindings d = battleControlBindings();
    EXPECT_TRUE(sameBindings(o.bindings.keys, d.keys));
    EXPECT_TRUE(sameBindings(o.bindings.padButtons, d.padButtons));
    EXPECT_TRUE(sameBindings(o.bindings.padTriggers, d.padTriggers));
    // The same 41 becomes 21 once gentle enemies are on, so an unchanged value shows that the
    // assist is off.
    EXPECT_EQ(gameOptions::heroDamageAfterAssist(41), 41);
    // Setting an option to what it is, or resetting the defaults, writes nothing either.
    gameOptions::setMusicVolume(100);
    gameOptions::setScreenShake(true);
    gameOptions::resetKeys();
    gameOptions::resetPadInputs();
    std::string refusal;
    // Escape is Pause's key already, so bindKey answers true, as for a bind that worked, yet
    // leaves no entry behind.
    EXPECT_TRUE(gameOptions::bindKey(BattleControl::Pause, "Escape", refusal));
    EXPECT_EQ(optionKeys(), std::vector<std::string>{});
    // The options hold percentages and the audio levels hold factors: 100 becomes 1.0.
    EXPECT_FLOAT_EQ(engine.audio().levels().music, 1.0f);
    EXPECT_FLOAT_EQ(engine.audio().levels().effects, 1.0f);
}

// The cases share one store with no reset in between, so each change is added to those before it.
// The checks after the loop rely on this: they expect the whole set of changes to be in force
// together.
TEST_F(GameOptionsTest, EachOptionComesBackFromTheStore) {
    struct Case {
        const char* what;
        std::function<void()> change;
        // One predicate judges both the reloaded options and the live ones, so a change that is
        // applied but not saved fails, and so does one that is saved but not applied.
        std::function<bool(const nlohmann::json&)> kept;
    };
    // The binding lambdas hold this string by reference, so it has to be declared before them and
    // outlive their calls.
    std::string refusal;
    const Case cases[] = {
        {"music", [] { gameOptions::setMusicVolume(30); },
         [](const auto& j) { return j["musicVolume"] == 30; }},
        {"effects", [] { gameOptions::setEffectsVolume(0); },
         [](const auto& j) { return j["effectsVolume"] == 0; }},
        {"full screen", [] { gameOptions::setFullScreen(true); },
         [](const auto& j) { return j["fullScreen"] == true; }},
        {"shake", [] { gameOptions::setScreenShake(false); },
         [](const auto& j) { return j["screenShake"] == false; }},
        {"assist", [] { gameOptions::setGentleEnemies(true); },
         [](const auto& j) { return j["gentleEnemies"] == true; }},
        {"key", [&] { gameOptions::bindKey(BattleControl::Attack, "H", refusal); },
         [](const auto& j) {
             // A bind replaces the control's whole list, so Attack holds H alone, while Up keeps
             // both of its keys. The braces build a JSON array: the match is with ["H"], not with
             // "H".
             return j["keys"]["attack"] == nlohmann::json{"H"} &&
                    j["keys"]["up"] == nlohmann::json{"Up", "W"};
         }},
        {"key with a space", [&] { gameOptions::bindKey(BattleControl::Guard, "Left Shift", refusal); },
         [](const auto& j) { return j["keys"]["guard"] == nlohmann::json{"Left Shift"}; }},
        {"pad button", [&] { gameOptions::bindPadInput(BattleControl::Attack, "back", refusal); },
         [](const auto& j) { return j["pad"]["attack"] == nlohmann::json{"back"}; }},
        {"pad trigger", [&] { gameOptions::bindPadInput(BattleControl::Guard, "lefttrigger", refusal); },
         [](const auto& j) { return j["pad"]["guard"] == nlohmann::json{"lefttrigger"}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.change();
        // After the first case the store already holds an option, so from then on it is the reload
        // below that shows the latest change was written.
        EXPECT_FALSE(optionKeys().empty()) << "saved in the frame it changed";
        const nlohmann::json j = reloaded();
        EXPECT_TRUE(c.kept(j)) << j.dump();
        EXPECT_TRUE(c.kept(gameOptions::dump())) << "in force now";
    }
    // A key that is written but not listed by storedKeys() would be unknown to whoever relies on
    // that list, so each key found in the store is looked up there.
    const std::vector<std::string> known = gameOptions::storedKeys();
    for (const std::string& key : optionKeys())
        EXPECT_NE(std::find(known.begin(), known.end(), key), known.end()) << key << " is no stored key";
    EXPECT_FLOAT_EQ(engine.audio().levels().music, 0.3f);
    EXPECT_FLOAT_EQ(engine.audio().levels().effects, 0.0f);
    EXPECT_FALSE(screenShakeOn());
    // Half of 41 is 20.5 and the result is 21, so a half point is rounded up.
    EXPECT_EQ(gameOptions::heroDamageAfterAssist(41), 21);
    // A bound trigger is held as a trigger, a button as a button.
    const eng::ControlBindings& b = gameOptions::current().bindings;
    EXPECT_TRUE(std::any_of(b.padTriggers.begin(), b.padTriggers.end(), [](const eng::InputBinding& x) {
        return x.input == "lefttrigger" && x.control == BattleControl::Guard;
    }));
}

// Each row has a store of its own with a single entry, so the log line and the fallback can be put
// down to that entry.
TEST_F(GameOptionsTest, ADamagedOrUnknownValueFallsBackWithOneLogLine) {
    struct Case {
        eng::StoredEntry entry;
        const char* field;
    };
    using T = eng::StoredType;
    // The rows go wrong in different ways: a number out of range (150, -1), text that does not
    // read as its type (12x, maybe), the wrong type for the option (an Int 0 for a switch), a
    // binding that is no JSON list or an empty one, an input that is refused or already taken, and
    // a key that belongs to no option.
    const Case cases[] = {
        {{"options.musicVolume", T::Int, "150"}, "musicVolume"},
        {{"options.musicVolume", T::String, "loud"}, "musicVolume"},
        {{"options.effectsVolume", T::Int, "-1"}, "effectsVolume"},
        {{"options.effectsVolume", T::Int, "12x"}, "effectsVolume"},
        {{"options.fullScreen", T::Bool, "maybe"}, "fullScreen"},
        {{"options.screenShake", T::Int, "0"}, "screenShake"},
        {{"options.gentleEnemies", T::String, "true"}, "gentleEnemies"},
        {{"options.keys.attack", T::String, "J"}, "keys"},
        {{"options.keys.attack", T::String, "[]"}, "keys"},
        {{"options.keys.attack", T::String, "[\"F1\"]"}, "keys"},
        {{"options.keys.attack", T::String, "[\"K\"]"}, "keys"}, // Guard's key: the whole set falls back
        {{"options.keys.attack", T::Int, "3"}, "keys"},
        {{"options.pad.attack", T::String, "[\"trackpad\"]"}, "pad"},
        {{"options.pad.attack", T::String, "[\"x\"]"}, "pad"}, // Skill 1's button
        {{"options.keys.jump", T::String, "[\"H\"]"}, "keys"},
        {{"options.colour", T::String, "red"}, "keys"},
    };
    const nlohmann::json defaults = gameOptions::dump();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry.key + " = " + c.entry.value);
        eng::MemoryStore store;
        store.restore({c.entry});
        // The log runs on through the loop, so the lines are counted as a difference and not as a
        // total.
        const std::size_t before = engine.log().count("options");
        gameOptions::load(store);
        EXPECT_EQ(engine.log().count("options") - before, 1u);
        // The whole dump is compared, so a bad entry may not disturb the other options either.
        EXPECT_EQ(gameOptions::dump(), defaults);
        EXPECT_EQ(store.entries().size(), 1u) << "the damaged entry is left as it was";
    }
}

// The bindings carry over from row to row, so the rows cannot be reordered: Skill 1 would be
// refused J while Attack still holds it.
TEST_F(GameOptionsTest, ABindingAnotherControlHoldsIsRefused) {
    struct Case {
        bool pad;
        eng::ControlId control;
        const char* input;
        const char* refusal; // empty: bound
    };
    const Case cases[] = {
        {false, BattleControl::Attack, "K", "K is already Guard's key"},
        {false, BattleControl::Attack, "W", "W is already Up's key"},
        {false, BattleControl::Attack, "F1", "F1 is kept by the game"},
        {false, BattleControl::Attack, "F11", "F11 is kept by the game"},
        {false, BattleControl::Attack, "", "That cannot be bound"},
        {false, BattleControl::Count, "H", "That cannot be bound"},
        {true, BattleControl::Attack, "x", "x is already Skill 1's button"},
        {true, BattleControl::Guard, "righttrigger", "righttrigger is already Charge's button"},
        {true, BattleControl::Attack, "volume", "That cannot be bound"},
        {false, BattleControl::Attack, "J", ""},
        {false, BattleControl::Attack, "H", ""},
        {false, BattleControl::Skill1, "J", ""}, // free again once Attack moved to H
        {true, BattleControl::Attack, "y", "y is already Skill 2's button"},
        {true, BattleControl::Attack, "back", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.pad ? "pad " : "key ") + c.input);
        const nlohmann::json before = gameOptions::dump();
        // A bind that works has to clear an old message, because the row then expects an empty
        // one.
        std::string refusal = "stale";
        const bool bound = c.pad ? gameOptions::bindPadInput(c.control, c.input, refusal)
                                 : gameOptions::bindKey(c.control, c.input, refusal);
        EXPECT_EQ(bound, *c.refusal == 0);
        EXPECT_EQ(refusal, c.refusal);
        if (!bound) {
            EXPECT_EQ(gameOptions::dump(), before) << "nothing changed";
        }
    }
    EXPECT_EQ(gameOptions::keysOf(BattleControl::Attack), std::vector<std::string>{"H"});
    EXPECT_EQ(gameOptions::keysOf(BattleControl::Skill1), std::vector<std::string>{"J"});
    // J is Skill 1's key at this moment and has to go back to Attack, so the reset must restore
    // the set as a whole and not be stopped by the conflict check.
    gameOptions::resetKeys();
    gameOptions::resetPadInputs();
    EXPECT_EQ(gameOptions::keysOf(BattleControl::Attack), std::vector<std::string>{"J"});
    EXPECT_EQ(gameOptions::padInputsOf(BattleControl::Attack), std::vector<std::string>{"a"});
    // The store held H for Attack and J for Skill 1. If the reset changed only the options in
    // memory, the reload would bring those back.
    EXPECT_EQ(reloaded(), gameOptions::dump()) << "the reset is saved too";
}

// The window hears of every change it acts on: the bindings it maps and full screen.
TEST_F(GameOptionsTest, TheWindowHearsOfBindingsAndFullScreen) {
    std::vector<std::string> heard;
    // Installing the hooks adds nothing to the list: the first entry expected below comes from
    // setFullScreen.
    gameOptions::setWindowHooks({[&heard](bool on) { heard.push_back(on ? "full" : "windowed"); },
                                 [&heard](const eng::ControlBindings& b) {
                                     // The hook receives the full set of bindings, not just the
                                     // changed one. Picking out Attack, which has one key, leaves
                                     // one entry for each call.
                                     for (const eng::InputBinding& k : b.keys)
                                         if (k.control == BattleControl::Attack)
                                             heard.push_back("attack " + k.input);
                                 }});
    std::string refusal;
    gameOptions::setFullScreen(true);
    gameOptions::bindKey(BattleControl::Attack, "H", refusal);
    gameOptions::bindKey(BattleControl::Attack, "K", refusal); // refused: nothing to hear
    // The hooks write to a local vector, so they are removed before it goes out of scope. The
    // fixture's destructor loads the options once more, and a hook called then would reach a dead
    // object.
    gameOptions::setWindowHooks({});
    EXPECT_EQ(heard, (std::vector<std::string>{"full", "attack H"}));
}

} // namespace
