/*
 * Lays a full-screen options page over the running scene, with volume rows, switches and a key and
 * controller column for the battle controls. open() hides the scene's other children and close()
 * shows them again. Settings are changed through gameOptions, and refresh() then rereads them into
 * the widgets, so the page holds no copy that could go stale. Rebinding takes two steps: a row
 * button marks a control as waiting, and appKey() hands the next input to inputPressed() instead
 * of treating it as a command.
 */
#include "meta/OptionsPage.h"

#include <algorithm>
#include <iterator>
#include <string_view>
#include <utility>

#include <engine/button.h>
#include <engine/director.h>
#include <engine/engine.h>
#include <engine/label.h>
#include <engine/menu_focus.h>
#include <engine/sprite.h>
#include <engine/touch.h>

#include "battle/NewGamePage.h"
#include "battle/input_bindings.h"
#include "battle/state.h"
#include "profile/GameOptions.h"

namespace {

constexpr const char* kFont = "font/Impact.ttf";
constexpr int kVolumeStep = 10;
// How the window names a controller's inputs among the keys ("Pad a", "Pad lefttrigger").
constexpr std::string_view kPadKey = "Pad ";

// Tells whether a page is open and keeps it to one at a time. Being a weak handle, it reads as
// null once the page is gone.
eng::NodeRef<OptionsPage> g_page;

struct PadWords {
    const char* input;
    const char* title;
};

// What the page shows for a controller-map name.
constexpr PadWords kPadWords[] = {
    {"a", "A"},
    {"b", "B"},
    {"x", "X"},
    {"y", "Y"},
    {"back", "Back"},
    {"start", "Start"},
    {"leftstick", "Left stick"},
    {"rightstick", "Right stick"},
    {"leftshoulder", "LB"},
    {"rightshoulder", "RB"},
    {"lefttrigger", "LT"},
    {"righttrigger", "RT"},
    {"dpup", "D-pad up"},
    {"dpdown", "D-pad down"},
    {"dpleft", "D-pad left"},
    {"dpright", "D-pad right"},
};

// A name missing from the table is shown as it is, so an unlisted input still gets a readable row.
std::string padTitle(const std::string& input) {
    for (const PadWords& w : kPadWords)
        if (input == w.input) return w.title;
    return input;
}

// Joins the titles with " / ": the inputs "a" and "dpup" under padTitle give "A / D-pad up". A
// control with no input shows "-", so its button is not blank.
std::string joined(const std::vector<std::string>& inputs, std::string (*title)(const std::string&)) {
    std::string out;
    for (const std::string& i : inputs)
        out += (out.empty() ? "" : " / ") + title(i);
    return out.empty() ? "-" : out;
}

// Lets joined() take key names, which need no translation, through the same function parameter as
// controller names.
std::string asIs(const std::string& s) {
    return s;
}

std::string onOff(const char* what, bool on) {
    return std::string(what) + (on ? ": ON" : ": OFF");
}

std::shared_ptr<eng::Label> label(const std::string& text, float size) {
    auto l = eng::Label::createWithTTF(text, kFont, size);
    l->enableOutline({0, 0, 0}, 2);
    return l;
}

} // namespace

// Returns the page already open, if there is one, and null when there is no engine or running
// scene to put it on.
OptionsPage* OptionsPage::open() {
    if (g_page) return g_page.get();
    if (!eng::Engine::exists()) return nullptr;
    eng::Scene* scene = eng::director().runningScene();
    if (!scene) return nullptr;
    // A running battle would go on under the page: it pauses, as its pause button would.
    if (NewGamePage* battle = runningBattlePage(); battle && !bs.isGameNewPasue && bs.life_NewRole > 0)
        battle->btnGameNewPasueCallback(nullptr, eng::TouchPhase::Ended, nullptr);
    auto page = std::make_shared<OptionsPage>();
    // Only visible children are hidden and remembered, so one that was hidden before stays hidden
    // after close(). The loop runs before the page joins the scene, or the page would hide itself.
    for (const auto& child : scene->children())
        if (child->visible()) {
            child->setVisible(false);
            page->m_hidden.emplace_back(child);
        }
    if (!page->init()) return nullptr;
    scene->addChild(page, zOrder);
    g_page = page;
    return page.get();
}

OptionsPage* OptionsPage::current() {
    return g_page.get();
}

// Returns true when the key is used up here. While a binding waits that holds for every key, so F1
// can itself be offered as a binding and does not close the page.
bool OptionsPage::appKey(const std::string& key, bool down) {
    OptionsPage* page = current();
    // A waiting binding takes the next input before the menu focus can move on it.
    if (page && (page->m_waitingKey >= 0 || page->m_waitingPad >= 0)) {
        // Releases are swallowed but not bound, so letting go of the key that pressed the row
        // button does not count as the answer.
        if (!down) return true;
        if (key.starts_with(kPadKey))
            page->padPressed(key.substr(kPadKey.size()));
        else
            page->keyPressed(key);
        return true;
    }
    if (key != "F1") return false;
    // The release of F1 is used up too, but only the press toggles the page.
    if (!down) return true;
    if (page)
        page->close();
    else
        open();
    return true;
}

bool OptionsPage::init() {
    const eng::Size vs = eng::director().visibleSize();
    const float W = vs.width, H = vs.height;

    auto bg = eng::Sprite::create("options/options_bg.png");
    bg->setPosition(0.5f * W, 0.5f * H);
    const eng::Size size = bg->contentSize();
    // Guards the divisions: a picture without size is left unscaled.
    if (size.width > 0 && size.height > 0) {
        bg->setScaleX(W / size.width);
        bg->setScaleY(H / size.height);
    }
    addChild(bg);

    // Nothing below the page is played through it.
    auto blocker = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::OneByOne);
    blocker->swallow = true;
    blocker->onBegan = [this](const eng::Touch&) {
        // A tap beside a waiting binding gives up waiting.
        if (m_waitingKey >= 0 || m_waitingPad >= 0) {
            m_waitingKey = m_waitingPad = -1;
            say("");
            refresh();
        }
        // Accepts the touch, which together with swallow keeps it from listeners further down.
        return true;
    };
    addTouchListener(blocker);

    auto title = label("OPTIONS", 44);
    title->setPosition(0.22f * W, H - 48);
    addChild(title);

    auto message = label("", 22);
    message->setTextColor({255, 214, 90});
    message->setPosition(0.5f * W, 28);
    m_message = message.get();
    addChild(message);

    buildSettings(0.22f * W, H);
    buildBindings(W, H);
    // Comes last because it writes to the labels and buttons that the two builders create.
    refresh();
    return true;
}

// Gives every button the same frame around its action. Waiting and message are cleared first, so
// an action can start a new wait or leave a message without losing it; refresh() follows, so the
// titles show what the action changed.
eng::Button* OptionsPage::addButton(const char* picture, const std::string& title, eng::Vec2 at,
                                    float fontSize, std::function<void()> action) {
    auto b = eng::Button::create(picture);
    b->setTitleFontName(kFont);
    b->setTitleFontSize(fontSize);
    b->setTitleText(title);
    b->setPosition(at);
    b->setTouchHandler(
        [this, action = std::move(action)](eng::Node*, eng::TouchPhase p, eng::Node*) {
            if (p != eng::TouchPhase::Ended) return;
            m_waitingKey = m_waitingPad = -1;
            say("");
            action();
            refresh();
        },
        b.get());
    addChild(b, 1);
    return b.get();
}

void OptionsPage::buildSettings(float x, float H) {
    constexpr const char* kSmall = "options/btn_small.png";
    constexpr const char* kWide = "options/btn_wide.png";
    const float gap = 125;
    struct VolumeRow {
        const char* minus;
        const char* plus;
        float y;
        // The address of the label field, so that one loop can create and store both labels.
        eng::Label** shown;
        int (*get)();
        void (*set)(int);
    };
    const VolumeRow rows[] = {
        {"MUSIC -", "MUSIC +", H - 110, &m_musicLabel, [] { return gameOptions::current().musicVolume; },
         gameOptions::setMusicVolume},
        {"EFFECTS -", "EFFECTS +", H - 170, &m_effectsLabel,
         [] { return gameOptions::current().effectsVolume; }, gameOptions::setEffectsVolume},
    };
    for (const VolumeRow& row : rows) {
        auto shown = label("", 24);
        shown->setPosition(x, row.y);
        *row.shown = shown.get();
        addChild(shown, 1);
        // Copied out of the row because the table is local to this call, while the handlers run
        // long after it has returned.
        auto get = row.get;
        auto set = row.set;
        // The sum is passed on unclamped: at 0 the minus button hands -10 to the setter.
        addButton(kSmall, row.minus, {x - gap, row.y}, 18, [get, set] { set(get() - kVolumeStep); });
        addButton(kSmall, row.plus, {x + gap, row.y}, 18, [get, set] { set(get() + kVolumeStep); });
    }
    // The switches start with empty titles; refresh() fills them in at the end of init().
    m_fullScreen = addButton(kWide, "", {x, H - 240}, 22,
                             [] { gameOptions::setFullScreen(!gameOptions::current().fullScreen); });
    m_shake = addButton(kWide, "", {x, H - 295}, 22,
                        [] { gameOptions::setScreenShake(!gameOptions::current().screenShake); });
    m_gentle = addButton(kWide, "", {x, H - 350}, 22, [] {
        // The new value is taken once, so the stored option and the badge of a running battle get
        // the same one.
        const bool on = !gameOptions::current().gentleEnemies;
        gameOptions::setGentleEnemies(on);
        if (NewGamePage* battle = runningBattlePage()) battle->showAssistBadge(on);
    });
    addButton(kWide, "RESET KEYS", {x, H - 420}, 22, [this] {
        gameOptions::resetKeys();
        say("Keys reset to the defaults");
    });
    addButton(kWide, "RESET CONTROLLER", {x, H - 475}, 22, [this] {
        gameOptions::resetPadInputs();
        say("Controller reset to the defaults");
    });
    eng::Button* back = addButton(kWide, "BACK", {x, H - 555}, 26, [this] { close(); });
    // Escape or B presses BACK; the focus starts there, where a stray press changes nothing.
    const std::shared_ptr<eng::Node> backRef = back->self();
    eng::menuFocus().addScope(*this, {.first = backRef, .back = backRef});
}

void OptionsPage::buildBindings(float W, float H) {
    constexpr const char* kRow = "options/btn_row.png";
    const float nameX = 0.52f * W, keyX = 0.70f * W, padX = 0.875f * W;
    const float top = H - 110, step = 36;
    const std::pair<const char*, float> heads[] = {{"CONTROL", nameX}, {"KEY", keyX}, {"CONTROLLER", padX}};
    for (const auto& [text, hx] : heads) {
        auto head = label(text, 22);
        head->setTextColor({160, 200, 255});
        head->setPosition(hx, top + 38);
        addChild(head, 1);
    }
    // Sized before any row is made, so a control's id serves directly as its index.
    m_keyButtons.assign(BattleControl::Count, nullptr);
    m_padButtons.assign(BattleControl::Count, nullptr);
    for (eng::ControlId c = 0; c < BattleControl::Count; ++c) {
        // Rows go down 36 apart from H - 110, so control 3 stands at H - 218.
        const float y = top - step * static_cast<float>(c);
        auto name = label(battleControlTitle(c), 22);
        name->setPosition(nameX, y);
        addChild(name, 1);
        m_keyButtons[static_cast<std::size_t>(c)] =
            addButton(kRow, "", {keyX, y}, 20, [this, c] { waitForKey(c); });
        m_padButtons[static_cast<std::size_t>(c)] =
            addButton(kRow, "", {padX, y}, 20, [this, c] { waitForPad(c); });
    }
}

// Sets only its own marker; the button frame in addButton() has already cleared both, so a key and
// a controller input are never awaited together.
void OptionsPage::waitForKey(eng::ControlId control) {
    m_waitingKey = control;
    say(std::string("Press a key for ") + battleControlTitle(control));
}

void OptionsPage::waitForPad(eng::ControlId control) {
    m_waitingPad = control;
    say(std::string("Press a controller button for ") + battleControlTitle(control));
}

void OptionsPage::keyPressed(const std::string& key) {
    inputPressed(false, key);
}

void OptionsPage::padPressed(const std::string& input) {
    inputPressed(true, input);
}

// One routine serves both kinds by choosing which marker is the awaited one. If a key is awaited
// and "Pad a" arrives, the controller marker is -1 and the key marker is not, so the wait ends and
// nothing is bound.
void OptionsPage::inputPressed(bool pad, const std::string& input) {
    eng::ControlId& waiting = pad ? m_waitingPad : m_waitingKey;
    eng::ControlId& other = pad ? m_waitingKey : m_waitingPad;
    if (waiting < 0) {
        // An input of the other kind than the one awaited gives up waiting.
        if (other >= 0) {
            other = -1;
            say("");
            refresh();
        }
        return;
    }
    // Takes the control and ends the wait in one step, before the binding is tried. A refused
    // input therefore ends the wait too, and the row has to be pressed again.
    const eng::ControlId control = std::exchange(waiting, -1);
    std::string refusal;
    const bool bound = pad ? gameOptions::bindPadInput(control, input, refusal)
                           : gameOptions::bindKey(control, input, refusal);
    // Success names the control and its input, with "lefttrigger" shown as "LT"; otherwise the
    // text that the bind call left in refusal is shown.
    say(bound ? std::string(battleControlTitle(control)) + ": " + (pad ? padTitle(input) : input) : refusal);
    refresh();
}

const std::string& OptionsPage::message() const {
    return m_message->string();
}

void OptionsPage::say(const std::string& text) {
    m_message->setString(text);
}

void OptionsPage::refresh() {
    const GameOptions& o = gameOptions::current();
    m_musicLabel->setString("MUSIC " + std::to_string(o.musicVolume) + "%");
    m_effectsLabel->setString("EFFECTS " + std::to_string(o.effectsVolume) + "%");
    m_fullScreen->setTitleText(onOff("FULL SCREEN", o.fullScreen));
    m_shake->setTitleText(onOff("SCREEN SHAKE", o.screenShake));
    m_gentle->setTitleText(onOff("GENTLE ENEMIES", o.gentleEnemies));
    // Controls count from 0, so a marker of -1 matches no row and each button lists its bindings.
    // A waiting row shows the prompt instead.
    for (eng::ControlId c = 0; c < BattleControl::Count; ++c) {
        const auto i = static_cast<std::size_t>(c);
        m_keyButtons[i]->setTitleText(c == m_waitingKey ? "press a key"
                                                        : joined(gameOptions::keysOf(c), asIs));
        m_padButtons[i]->setTitleText(c == m_waitingPad ? "press a button"
                                                        : joined(gameOptions::padInputsOf(c), padTitle));
    }
}

// Undoes the hiding only: a battle that open() paused stays paused.
void OptionsPage::close() {
    for (const eng::NodeRef<>& node : m_hidden)
        if (node) node->setVisible(true);
    m_hidden.clear();
    // Cleared before the removal, so current() stops returning this page even if something still
    // holds it. The comparison leaves a handle to another page alone.
    if (g_page.get() == this) g_page.reset();
    removeFromParent();
}

nlohmann::json optionsPageDump() {
    const OptionsPage* page = OptionsPage::current();
    if (!page) return {{"open", false}};
    // A marker below 0 becomes a JSON null, so a reader can tell "not waiting" from a control's
    // key.
    auto control = [](eng::ControlId c) {
        return c >= 0 ? nlohmann::json(battleControlKey(c)) : nlohmann::json();
    };
    return {{"open", true},
            {"waitingKey", control(page->waitingKey())},
            {"waitingPad", control(page->waitingPad())},
            {"message", page->message()}};
}
