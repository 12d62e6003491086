/*
 * Keeps the one set of options in force and carries changes to the store and to the parts that act
 * on them. Loading starts from the defaults, lays each sound stored entry over them, checks the
 * bindings as a whole, and then replaces the shared set and applies it. A setter returns early if
 * nothing changes; otherwise it updates the shared set first, then saves, then pushes the change
 * on, and the binding savers rely on that order because they read the shared set back. Window
 * hooks may be unset, so each is tested before it is called.
 */
#include "profile/GameOptions.h"

#include <algorithm>
#include <iterator>
#include <string_view>

#include <engine/audio.h>
#include <engine/engine.h>
#include <engine/log.h>
#include <engine/menu_focus.h>

#include "battle/Shake.h"
#include "battle/input_bindings.h"

namespace {

constexpr const char* kMusicVolume = "options.musicVolume";
constexpr const char* kEffectsVolume = "options.effectsVolume";
constexpr const char* kFullScreen = "options.fullScreen";
constexpr const char* kScreenShake = "options.screenShake";
constexpr const char* kGentleEnemies = "options.gentleEnemies";
constexpr std::string_view kKeysPrefix = "options.keys.";
constexpr std::string_view kPadPrefix = "options.pad.";

// The window and the tools keep these for themselves.
constexpr const char* kReservedKeys[] = {"F1", "F3", "F9", "F11", "F12"};
// Besides the buttons the menu focus knows (padKeyName), the triggers, held past a dead zone.
constexpr const char* kPadTriggers[] = {"lefttrigger", "righttrigger"};

// Built during static initialisation, so battleControlBindings must not rely on globals of other
// source files, which may not be initialised yet.
GameOptions g_options = gameOptions::defaults();
OptionWindowHooks g_hooks;

bool isReservedKey(const std::string& key) {
    return std::find(std::begin(kReservedKeys), std::end(kReservedKeys), key) != std::end(kReservedKeys);
}

bool isTrigger(const std::string& input) {
    return std::find(std::begin(kPadTriggers), std::end(kPadTriggers), input) != std::end(kPadTriggers);
}

std::vector<std::string> inputsOf(const std::vector<eng::InputBinding>& bindings, eng::ControlId control) {
    std::vector<std::string> out;
    for (const eng::InputBinding& b : bindings)
        if (b.control == control) out.push_back(b.input);
    return out;
}

// The pad's buttons and triggers as one list, the way the page shows them.
std::vector<eng::InputBinding> padBindings(const eng::ControlBindings& b) {
    // Buttons come first and triggers after them, whatever order they were bound in. The result is
    // a copy, so changing it does not touch the bindings.
    std::vector<eng::InputBinding> all = b.padButtons;
    all.insert(all.end(), b.padTriggers.begin(), b.padTriggers.end());
    return all;
}

// Clears the control from both lists before adding, because the new input may be of the other
// kind: going from a button to a trigger must also remove the button. New bindings go to the end
// of their list.
void setPadInputs(eng::ControlBindings& b, eng::ControlId control, const std::vector<std::string>& inputs) {
    std::erase_if(b.padButtons, [control](const eng::InputBinding& x) { return x.control == control; });
    std::erase_if(b.padTriggers, [control](const eng::InputBinding& x) { return x.control == control; });
    for (const std::string& input : inputs)
        (isTrigger(input) ? b.padTriggers : b.padButtons).push_back({input, control});
}

void setKeys(eng::ControlBindings& b, eng::ControlId control, const std::vector<std::string>& keys) {
    std::erase_if(b.keys, [control](const eng::InputBinding& x) { return x.control == control; });
    for (const std::string& key : keys)
        b.keys.push_back({key, control});
}

// The control another one holds the input with, or -1.
eng::ControlId holderOf(const std::vector<eng::InputBinding>& bindings, const std::string& input,
                        eng::ControlId except) {
    // Skips the control being bound, so an input it already has does not count as a conflict.
    for (const eng::InputBinding& b : bindings)
        if (b.input == input && b.control != except) return b.control;
    return -1;
}

// Compares the inputs and not their controls, so one control that lists the same input twice
// counts as well.
bool anyTwice(const std::vector<eng::InputBinding>& bindings) {
    for (std::size_t i = 0; i < bindings.size(); ++i)
        for (std::size_t j = i + 1; j < bindings.size(); ++j)
            if (bindings[i].input == bindings[j].input) return true;
    return false;
}

std::string listText(const std::vector<std::string>& inputs) {
    return nlohmann::json(inputs).dump();
}

// A stored list of input names: a JSON array of one or more short, non-empty names.
bool parseList(const std::string& text, std::vector<std::string>& out) {
    // The last argument turns exceptions off: broken text gives a discarded value, which is not an
    // array and so ends in false here.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_array() || j.empty()) return false;
    out.clear();
    for (const nlohmann::json& item : j) {
        // A single bad item rejects the whole list. The output may then be half filled, so callers
        // must look at the result before using it.
        if (!item.is_string()) return false;
        const std::string name = item.get<std::string>();
        if (name.empty() || name.size() > 40) return false;
        out.push_back(name);
    }
    return true;
}

eng::ControlId controlNamed(std::string_view name) {
    for (eng::ControlId c = 0; c < BattleControl::Count; ++c)
        if (name == battleControlKey(c)) return c;
    return -1;
}

// Only writes the log line. The default stays in force because the readers leave their output
// untouched when a value is refused.
void fallBack(const eng::StoredEntry& e, const std::string& fallback) {
    eng::logLine("options", "'%s' holds '%s', which is no value it takes; using %s", e.key.c_str(),
                 e.value.c_str(), fallback.c_str());
}

// The stored type, the text and the range must all fit. A stored 150 is refused and the default
// kept, whereas setVolume clamps 150 to 100.
void readVolume(const eng::StoredEntry& e, int& out) {
    int v = 0;
    if (e.type == eng::StoredType::Int && eng::parseStoredInt(e.value, v) && v >= 0 &&
        v <= GameOptions::kMaxVolume)
        out = v;
    else
        fallBack(e, std::to_string(out));
}

void readFlag(const eng::StoredEntry& e, bool& out) {
    bool v = false;
    if (e.type == eng::StoredType::Bool && eng::parseStoredBool(e.value, v))
        out = v;
    else
        fallBack(e, out ? "true" : "false");
}

void readInputs(const eng::StoredEntry& e, std::string_view control, bool pad, eng::ControlBindings& b) {
    const eng::ControlId id = controlNamed(control);
    std::vector<std::string> inputs;
    // The checks run left to right, so the list is parsed only for a known control and a string
    // entry, and the input checks below see only a fully parsed list.
    bool ok = id >= 0 && e.type == eng::StoredType::String && parseList(e.value, inputs);
    if (ok && pad) ok = std::all_of(inputs.begin(), inputs.end(), gameOptions::isPadInput);
    // One reserved key anywhere in the list refuses the whole entry, so the control keeps its
    // default keys.
    if (ok && !pad)
        ok = std::none_of(inputs.begin(), inputs.end(), [](const std::string& k) {
            return std::find(std::begin(kReservedKeys), std::end(kReservedKeys), k) !=
                   std::end(kReservedKeys);
        });
    // Tested apart from the other failures because an unknown control has no default to fall back
    // to; the entry is just logged.
    if (id < 0) {
        eng::logLine("options", "'%s' names no control; left alone", e.key.c_str());
        return;
    }
    if (!ok) {
        fallBack(e, "its default");
        return;
    }
    // Replaces this control's default inputs and leaves the other controls alone, which is how a
    // default can clash with a stored list until load checks the whole set.
    if (pad)
        setPadInputs(b, id, inputs);
    else
        setKeys(b, id, inputs);
}

// The argument's type picks the overload: volumes go through setInt and switches through setBool,
// in step with the types readVolume and readFlag accept.
void save(const char* key, int value) {
    eng::store().setInt(key, value);
}

void save(const char* key, bool value) {
    eng::store().setBool(key, value);
}

// Reads the keys back from the shared options, so the new binding must be in place before this is
// called.
void saveKeys(eng::ControlId control) {
    eng::store().setString(std::string(kKeysPrefix) + battleControlKey(control),
                           listText(gameOptions::keysOf(control)));
}

void savePad(eng::ControlId control) {
    eng::store().setString(std::string(kPadPrefix) + battleControlKey(control),
                           listText(gameOptions::padInputsOf(control)));
}

void setVolume(int& field, const char* key, int percent) {
    // Clamping comes before the comparison, so asking for 130 when the volume is already 100
    // writes nothing.
    percent = std::clamp(percent, 0, GameOptions::kMaxVolume);
    if (percent == field) return;
    // The field is a reference into the shared options and must be set before apply, which reads
    // the levels from there.
    field = percent;
    save(key, percent);
    gameOptions::apply();
}

void applyBindings() {
    if (g_hooks.bindings) g_hooks.bindings(g_options.bindings);
}

// Binds a key, or a controller input when pad, as the control's only one.
bool bindInput(bool pad, eng::ControlId control, const std::string& input, std::string& refusal) {
    // Cleared at the start, so a message left from an earlier refusal does not outlast a
    // successful call.
    refusal.clear();
    // A control without a key name is refused here, before its name is needed for the store key. A
    // controller input must be one isPadInput knows, while a key only has to be non-empty.
    if (!battleControlKey(control) || (pad ? !gameOptions::isPadInput(input) : input.empty())) {
        refusal = "That cannot be bound";
        return false;
    }
    if (!pad && isReservedKey(input)) {
        refusal = input + " is kept by the game";
        return false;
    }
    const std::vector<eng::InputBinding> held =
        pad ? padBindings(g_options.bindings) : g_options.bindings.keys;
    if (const eng::ControlId holder = holderOf(held, input, control); holder >= 0) {
        refusal = input + " is already " + battleControlTitle(holder) + (pad ? "'s button" : "'s key");
        return false;
    }
    // Nothing is written when the input is already the control's only one. If the control has two
    // inputs and one of them is bound again, the lists differ and the other is dropped.
    if (inputsOf(held, control) == std::vector<std::string>{input}) return true;
    (pad ? setPadInputs : setKeys)(g_options.bindings, control, {input});
    (pad ? savePad : saveKeys)(control);
    applyBindings();
    return true;
}

} // namespace

namespace gameOptions {

const GameOptions& current() {
    return g_options;
}

GameOptions defaults() {
    GameOptions o;
    o.bindings = battleControlBindings();
    return o;
}

void load(eng::KeyValueStore& store) {
    // Works on a fresh local set, so an option with no entry in the store returns to its default
    // instead of keeping its current value.
    GameOptions o = defaults();
    const std::string prefix = kPrefix;
    for (const eng::StoredEntry& e : store.entries()) {
        const std::string_view key = e.key;
        if (!key.starts_with(prefix)) continue;
        if (key == kMusicVolume)
            readVolume(e, o.musicVolume);
        else if (key == kEffectsVolume)
            readVolume(e, o.effectsVolume);
        else if (key == kFullScreen)
            readFlag(e, o.fullScreen);
        else if (key == kScreenShake)
            readFlag(e, o.screenShake);
        else if (key == kGentleEnemies)
            readFlag(e, o.gentleEnemies);
        else if (key.starts_with(kKeysPrefix))
            readInputs(e, key.substr(kKeysPrefix.size()), false, o.bindings);
        else if (key.starts_with(kPadPrefix))
            readInputs(e, key.substr(kPadPrefix.size()), true, o.bindings);
        else
            eng::logLine("options", "'%s' is no option this build knows; left alone", e.key.c_str());
    }
    // Each entry was sound on its own, yet two controls may share an input (one entry lost):
    // the defaults are the one set known to be whole.
    const GameOptions d = defaults();
    // Checked after all entries are read, since two controls that swapped keys clash for a moment
    // while only one of them has been laid over the defaults. Keys and controller inputs fall back
    // separately, so a clash in one keeps the player's choices in the other.
    if (anyTwice(o.bindings.keys)) {
        eng::logLine("options", "two controls share a key; using the default keys");
        o.bindings.keys = d.bindings.keys;
    }
    if (anyTwice(padBindings(o.bindings))) {
        eng::logLine("options", "two controls share a controller input; using the default ones");
        o.bindings.padButtons = d.bindings.padButtons;
        o.bindings.padTriggers = d.bindings.padTriggers;
    }
    g_options = std::move(o);
    apply();
}

void apply() {
    setScreenShakeOn(g_options.screenShake);
    // Options can be applied before the engine exists; the audio levels are then skipped while the
    // shake and the hooks are still served.
    if (eng::Engine::exists()) {
        eng::Audio& audio = eng::audio();
        // The cast makes this a float division, so 50 percent gives 0.5; in whole numbers,
        // anything below 100 would give 0.
        const eng::AudioLevels levels{static_cast<float>(g_options.musicVolume) / GameOptions::kMaxVolume,
                                      static_cast<float>(g_options.effectsVolume) / GameOptions::kMaxVolume};
        if (audio.levels().music != levels.music || audio.levels().effects != levels.effects)
            audio.setLevels(levels);
    }
    if (g_hooks.fullScreen) g_hooks.fullScreen(g_options.fullScreen);
    applyBindings();
}

// Storing the hooks does not call them. The window learns the current options at the next apply,
// so set them before load if it should get the loaded values at once.
void setWindowHooks(OptionWindowHooks hooks) {
    g_hooks = std::move(hooks);
}

void setMusicVolume(int percent) {
    setVolume(g_options.musicVolume, kMusicVolume, percent);
}

void setEffectsVolume(int percent) {
    setVolume(g_options.effectsVolume, kEffectsVolume, percent);
}

void setFullScreen(bool on) {
    if (on == g_options.fullScreen) return;
    g_options.fullScreen = on;
    save(kFullScreen, on);
    if (g_hooks.fullScreen) g_hooks.fullScreen(on);
}

void setScreenShake(bool on) {
    if (on == g_options.screenShake) return;
    g_options.screenShake = on;
    save(kScreenShake, on);
    setScreenShakeOn(on);
}

// Nothing needs pushing here, because heroDamageAfterAssist reads the switch on each call.
void setGentleEnemies(bool on) {
    if (on == g_options.gentleEnemies) return;
    g_options.gentleEnemies = on;
    save(kGentleEnemies, on);
}

bool bindKey(eng::ControlId control, const std::string& key, std::string& refusal) {
    return bindInput(false, control, key, refusal);
}

bool bindPadInput(eng::ControlId control, const std::string& input, std::string& refusal) {
    return bindInput(true, control, input, refusal);
}

void resetKeys() {
    const GameOptions d = defaults();
    // The sizes are compared first because this form of std::equal reads as many elements from the
    // second list as the first one has. Order counts as well as content.
    if (g_options.bindings.keys.size() == d.bindings.keys.size() &&
        std::equal(g_options.bindings.keys.begin(), g_options.bindings.keys.end(), d.bindings.keys.begin(),
                   [](const eng::InputBinding& a, const eng::InputBinding& b) {
                       return a.input == b.input && a.control == b.control;
                   }))
        return;
    g_options.bindings.keys = d.bindings.keys;
    // Saves every control, since each has its own entry and an old one left behind would bring its
    // binding back on the next load.
    for (eng::ControlId c = 0; c < BattleControl::Count; ++c)
        saveKeys(c);
    applyBindings();
}

void resetPadInputs() {
    const GameOptions d = defaults();
    bool same = true;
    // Compares control by control, so only the order within one control matters, not the order in
    // which the controls were bound.
    for (eng::ControlId c = 0; c < BattleControl::Count; ++c)
        same = same && padInputsOf(c) == inputsOf(padBindings(d.bindings), c);
    if (same) return;
    g_options.bindings.padButtons = d.bindings.padButtons;
    g_options.bindings.padTriggers = d.bindings.padTriggers;
    for (eng::ControlId c = 0; c < BattleControl::Count; ++c)
        savePad(c);
    applyBindings();
}

std::vector<std::string> keysOf(eng::ControlId control) {
    return inputsOf(g_options.bindings.keys, control);
}

std::vector<std::string> padInputsOf(eng::ControlId control) {
    return inputsOf(padBindings(g_options.bindings), control);
}

bool isPadInput(const std::string& input) {
    return isTrigger(input) || !eng::padKeyName(input).empty();
}

int heroDamageAfterAssist(int damage) {
    // The early return also keeps zero and negative damage out of the rounding. With the assist
    // on, 7 becomes 4 and 1 stays 1.
    if (!g_options.gentleEnemies || damage <= 0) return damage;
    return (damage + 1) / 2;
}

std::vector<std::string> storedKeys() {
    std::vector<std::string> keys = {kMusicVolume, kEffectsVolume, kFullScreen, kScreenShake, kGentleEnemies};
    // Lists both binding keys for each control, whether or not the store holds an entry for them.
    for (eng::ControlId c = 0; c < BattleControl::Count; ++c) {
        keys.push_back(std::string(kKeysPrefix) + battleControlKey(c));
        keys.push_back(std::string(kPadPrefix) + battleControlKey(c));
    }
    return keys;
}

// Shows the options in force and not the stored text, so an entry that load refused appears here
// as its default.
nlohmann::json dump() {
    const GameOptions& o = g_options;
    nlohmann::json keys = nlohmann::json::object();
    nlohmann::json pad = nlohmann::json::object();
    for (eng::ControlId c = 0; c < BattleControl::Count; ++c) {
        keys[battleControlKey(c)] = keysOf(c);
        pad[battleControlKey(c)] = padInputsOf(c);
    }
    nlohmann::json j;
    j["musicVolume"] = o.musicVolume;
    j["effectsVolume"] = o.effectsVolume;
    j["fullScreen"] = o.fullScreen;
    j["screenShake"] = o.screenShake;
    j["gentleEnemies"] = o.gentleEnemies;
    j["keys"] = keys;
    j["pad"] = pad;
    return j;
}

} // namespace gameOptions
