// The options page: music and effects volumes, full screen, screen shake, the "Gentle
// enemies" assist, and the key and the controller input of every battle control, with a
// reset for each kind. It opens as an overlay over whatever page runs (the title's gear
// button, or F1 on any page) and BACK, F1, or Escape or B through the menu focus close it; it
// is a focus scope of its own, starting on BACK. While it is up the page below is hidden, so
// neither taps, the keys' virtual fingers nor the focus reach that page, and it comes back as
// it was; over a running battle it pauses the battle first, so the pause panel is there on
// return. A binding button waits for the next key (or controller input), which it takes
// before the menu focus does, and binds it; one another control holds, or one the game keeps,
// is refused with a message. A controller input while a key is awaited, a key while a
// controller input is, or a tap beside it gives up waiting. Every change is saved at once
// (profile/GameOptions.h).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <engine/node.h>
#include <engine/virtual_controls.h>
#include <nlohmann/json.hpp>

namespace eng {
class Button;
class Label;
} // namespace eng

class OptionsPage : public eng::Layer {
public:
    // Under the advert overlay, over every page and panel.
    static constexpr int zOrder = 999000;

    // Opens the page over the running scene, or hands back the one already open; null when no
    // scene runs.
    static OptionsPage* open();
    // The open page, or null.
    static OptionsPage* current();
    // The app's key handler: F1 opens or closes the page on any page; true when it took the key.
    static bool appKey(const std::string& key, bool down);

    bool init() override;
    // Puts the page below back as it was and goes.
    void close();

    // A key or a controller input as the page receives it: binds it when a binding waits.
    void keyPressed(const std::string& key);
    void padPressed(const std::string& input);

    // The binding waiting for its input, or -1.
    eng::ControlId waitingKey() const { return m_waitingKey; }
    eng::ControlId waitingPad() const { return m_waitingPad; }
    const std::string& message() const;

    const char* typeName() const override { return "OptionsPage"; }

private:
    eng::Button* addButton(const char* picture, const std::string& title, eng::Vec2 at, float fontSize,
                           std::function<void()> action);
    void buildSettings(float x, float H);
    void buildBindings(float W, float H);
    void inputPressed(bool pad, const std::string& input);
    void waitForKey(eng::ControlId control);
    void waitForPad(eng::ControlId control);
    void say(const std::string& text);
    void refresh();

    std::vector<eng::NodeRef<>> m_hidden; // what the page hid below itself
    eng::Label* m_musicLabel = nullptr;
    eng::Label* m_effectsLabel = nullptr;
    eng::Label* m_message = nullptr;
    eng::Button* m_fullScreen = nullptr;
    eng::Button* m_shake = nullptr;
    eng::Button* m_gentle = nullptr;
    std::vector<eng::Button*> m_keyButtons; // by control
    std::vector<eng::Button*> m_padButtons;
    eng::ControlId m_waitingKey = -1;
    eng::ControlId m_waitingPad = -1;
};

// The open page's state for `dump page` and tests: the waiting bindings and the message.
nlohmann::json optionsPageDump();
