// The player's options: music and effects volumes, full screen, screen shake, the "Gentle
// enemies" assist and which keys and controller inputs work the battle's controls. One set
// per process, read from the store at start-up (load) and written to it in the frame a
// setter changes it, under keys of their own ("options.musicVolume", "options.keys.attack"),
// so the saved profile's keys never meet them. Nothing is written while an option stays at
// what it was: a profile that never opened the options page holds no option key, and plays
// exactly as before. A stored value that is damaged or unknown falls back to its default
// with one log line. Since the options are store entries, a recording's starting store
// carries them and its replay restores them.
// The window's part (full screen, the bindings it maps) goes through hooks the app sets.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <engine/kv_store.h>
#include <engine/virtual_controls.h>
#include <nlohmann/json.hpp>

struct GameOptions {
    static constexpr int kMaxVolume = 100;
    int musicVolume = kMaxVolume; // percent of the volume the game asks for
    int effectsVolume = kMaxVolume;
    bool fullScreen = false;
    bool screenShake = true;
    bool gentleEnemies = false; // enemy hits on the hero do half damage
    eng::ControlBindings bindings;
};

// What the app does for the options the window owns.
struct OptionWindowHooks {
    std::function<void(bool on)> fullScreen;
    std::function<void(const eng::ControlBindings&)> bindings;
};

namespace gameOptions {

inline constexpr const char* kPrefix = "options.";

// The options now in force (the defaults until load).
const GameOptions& current();
GameOptions defaults();

// Reads every option from the store and puts them in force; keys it does not know are
// logged and left alone.
void load(eng::KeyValueStore& store);
// Pushes the options to where they act (audio levels, shake, the window's hooks).
void apply();
void setWindowHooks(OptionWindowHooks hooks);

// Each saves its option at once when it changes and puts it in force.
void setMusicVolume(int percent); // clamped to 0..100
void setEffectsVolume(int percent);
void setFullScreen(bool on);
void setScreenShake(bool on);
void setGentleEnemies(bool on);

// Keys as key events name them ("J", "Left Shift"); controller inputs by their controller-map
// names ("a", "leftshoulder", "righttrigger"). Binding makes the input the control's only
// one; an input another control holds, or one the game keeps for itself (F1, F3, F9, F11,
// F12), is refused: false, with the message for the player in refusal.
bool bindKey(eng::ControlId control, const std::string& key, std::string& refusal);
bool bindPadInput(eng::ControlId control, const std::string& input, std::string& refusal);
void resetKeys();
void resetPadInputs();
// The inputs that work a control now, in binding order.
std::vector<std::string> keysOf(eng::ControlId control);
std::vector<std::string> padInputsOf(eng::ControlId control);
// Whether a controller-map name is one of the inputs the page can bind: a button the menu
// focus knows (engine/menu_focus.h) or a trigger.
bool isPadInput(const std::string& input);

// Enemy damage to the hero after the assist: half, rounded up so a hit still hurts.
int heroDamageAfterAssist(int damage);

// Every key the options are stored under.
std::vector<std::string> storedKeys();

// Every option and binding, as `dump options` prints it.
nlohmann::json dump();

} // namespace gameOptions
