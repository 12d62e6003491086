/*
 * Runs the engine in an SDL window: it starts SDL, opens the window and renderer, then turns real
 * time into fixed engine frames and SDL events into touches, key events and control presses.
 * runSdlWindow does the setup and teardown around one WindowRun, whose pass() polls events before
 * each frame it steps and draws once after the last. A key or pad button can go two ways: as a key
 * event to the engine's queue, and as a press of a bound control unless the menu focus takes it.
 * The two setters reach the running loop through g_run and do nothing while no window runs.
 */
#include "sdl_platform.h"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <map>
#include <memory>

#include "engine/audio.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/log.h"
#include "engine/menu_focus.h"
#include "engine/texture.h"
#include "engine/touch.h"
#include "engine/virtual_controls.h"
#include "sdl_audio.h"
#include "sdl_picture_prefetch.h"
#include "sdl_renderer.h"
#include "sdl_screenshot.h"

namespace eng {

namespace {

// With an interval of 0.025 s, four frames catch up 0.1 s in one pass; a longer stall slows the
// game down instead of piling up work.
constexpr int kMaxStepsPerLoop = 4;
// Keeps finger ids away from 0, the id of the mouse touch: finger 0 is queued as 1000.
constexpr int kFingerIdBase = 1000;
// Axis values reach 32767, so this is a little over a third of the travel. The triggers use the
// same limit, and exactly 12000 still counts as at rest.
constexpr Sint16 kStickDeadZone = 12000;

// The bindings in SDL's terms. Keys are matched by the name key events carry, so a binding
// and a key event can never disagree on a key's name.
struct InputMap {
    std::map<std::string, ControlId> keys;
    std::map<Uint8, ControlId> padButtons;
    std::map<Uint8, ControlId> padTriggers;

    // The test goes from name to key and back, so the spelling must be SDL's own: "space" finds
    // the key but comes back as "Space", and is logged and left out. When two bindings share a
    // name, the later one wins.
    explicit InputMap(const ControlBindings& bindings) {
        for (const InputBinding& b : bindings.keys) {
            // A name SDL does not give a key would never match: say so rather than lose the key.
            if (SDL_GetKeyName(SDL_GetKeyFromName(b.input.c_str())) != b.input)
                logLine("sdl", "no key is named '%s'; its control has no key", b.input.c_str());
            else
                keys[b.input] = b.control;
        }
        addPad(bindings.padButtons, SDL_GameControllerGetButtonFromString, SDL_CONTROLLER_BUTTON_INVALID,
               "button", padButtons);
        addPad(bindings.padTriggers, SDL_GameControllerGetAxisFromString, SDL_CONTROLLER_AXIS_INVALID, "axis",
               padTriggers);
    }

    // Buttons and axes differ just in SDL's enum and lookup function, so Code is deduced from
    // those. The codes are stored as Uint8 because that is how the controller events carry them.
    template <class Code>
    static void addPad(const std::vector<InputBinding>& bindings, Code (*fromName)(const char*), Code invalid,
                       const char* what, std::map<Uint8, ControlId>& out) {
        for (const InputBinding& b : bindings) {
            const Code code = fromName(b.input.c_str());
            if (code == invalid)
                logLine("sdl", "no controller %s is named '%s'", what, b.input.c_str());
            else
                out[static_cast<Uint8>(code)] = b.control;
        }
    }

    // Leaves out as it was when nothing is bound, so a caller may use it only after a true result.
    template <class Key>
    static bool find(const std::map<Key, ControlId>& map, const Key& key, ControlId& out) {
        auto it = map.find(key);
        if (it == map.end()) return false;
        out = it->second;
        return true;
    }
};

class WindowRun;
WindowRun* g_run = nullptr; // the window running now

// One run of the window: its loop, its input state and the open controllers. The window and
// renderer belong to runSdlWindow and must outlive it; the options and callbacks are copied, which
// the browser build needs because the caller's stack is given back there.
class WindowRun {
public:
    WindowRun(Engine& engine, const SdlRunOptions& options, const SdlCallbacks& callbacks, SDL_Window* window,
              SDL_Renderer* renderer)
        : m_engine(engine), m_options(options), m_callbacks(callbacks), m_controls(options.controls.layout),
          m_input(options.controls), m_window(window), m_renderer(renderer) {
        g_run = this;
    }

    // g_run is cleared first so the setters can't reach a dying object. The controllers close
    // here, while SDL is still running.
    ~WindowRun() {
        g_run = nullptr;
        for (auto& [id, pad] : m_pads)
            SDL_GameControllerClose(pad);
    }

    // Held controls are released before the object that tracks them is replaced; otherwise nothing
    // would be left to release them under the new bindings.
    void setControls(const ControlBindings& controls) {
        m_controls.releaseAll();
        m_controls = VirtualControls(controls.layout);
        m_input = InputMap(controls);
    }

    // SDL_WINDOW_FULLSCREEN_DESKTOP holds more than one bit, including the one for plain full
    // screen, so the test against 0 counts both kinds as full.
    void setFullscreen(bool on) {
        const bool full = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (full != on) toggleFullscreen();
    }

    void run() {
        m_drawer = std::make_unique<SdlRenderer>(m_renderer);
        syncFrameSize();
        // The clock starts after the drawer is built, so that setup time isn't taken for time the
        // game has to catch up.
        m_last = SDL_GetPerformanceCounter();
        m_pending = frameInterval(); // the first frame runs at once
#ifdef __EMSCRIPTEN__
        // The browser owns the loop: one pass per animation frame. Nothing after this call
        // runs, and the stack below it is given back: what the loop uses lives on the heap.
        emscripten_set_main_loop_arg(
            [](void* self) {
                // A false pass ends the browser's loop, as it ends the while loop below in the
                // other build.
                if (!static_cast<WindowRun*>(self)->pass()) emscripten_cancel_main_loop();
            },
            this, 0, 1);
#else
        // When paced, the loop sleeps a millisecond at a time until a frame is due; unpaced it
        // goes straight into the next pass.
        while (pass())
            if (m_options.paced && m_pending < frameInterval()) SDL_Delay(1);
#endif
        // The drawer must go while the SDL renderer it was built on still exists; runSdlWindow
        // destroys that one after the loop.
        m_drawer = nullptr;
    }

private:
    // The fallback is 40 frames a second. An interval of zero would make every pass step its full
    // number of frames whatever the clock says.
    double frameInterval() const {
        return m_engine.frameInterval() > 0 ? m_engine.frameInterval() : 0.025;
    }

    // Runs the frames that real time asks for and draws; false once the game is over.
    bool pass() {
        Director& director = m_engine.director();
        if (!m_running || director.hasEnded()) return false;
        const Uint64 now = SDL_GetPerformanceCounter();
        // Time left over from the last pass is kept. With an interval of 0.025 s and 0.06 s
        // pending, two frames are stepped and 0.01 s waits for the next pass.
        m_pending += static_cast<double>(now - m_last) / static_cast<double>(SDL_GetPerformanceFrequency());
        m_last = now;
        const double interval = frameInterval();
        // Unpaced, every pass catches up as after a stall: the most frames a pass steps, then
        // one drawing of the last.
        if (!m_options.paced) m_pending = kMaxStepsPerLoop * interval;

        int steps = 0;
        // The end of the game is tested before each step because a step or an event may bring it.
        // With 0.3 s pending at 0.025 s a frame, four steps use 0.1 s and the other 0.2 s is
        // dropped below; a rest shorter than one frame would be kept.
        while (m_pending >= interval && steps < kMaxStepsPerLoop && m_running && !director.hasEnded()) {
            // Polled for each step rather than once a pass, so input that arrives during a
            // catch-up reaches the next frame.
            pollEvents();
            if (!m_running) break;
            m_engine.stepFrame();
            m_pending -= interval;
            ++steps;
        }
        // After a stall, drop the time that cannot be caught up rather than chase it.
        if (steps == kMaxStepsPerLoop && m_pending >= interval) m_pending = 0;
        // With no frame due, events are still read, so closing or resizing the window needn't wait
        // for the next step.
        if (steps == 0) pollEvents();
        if (!m_running || director.hasEnded()) return false;

        // While the director's animation is stopped, steps give no reason to draw; then just
        // m_needRedraw does. That flag stays set until there is a running scene to draw.
        const bool stepped = steps > 0 && director.isAnimating();
        if (director.runningScene() && (stepped || m_needRedraw)) {
            director.draw(*m_drawer);
            SDL_RenderPresent(m_renderer);
            m_needRedraw = false;
        }
        return true;
    }

    void pollEvents() {
        SDL_Event e;
        while (SDL_PollEvent(&e))
            handle(e);
    }

    // Without deviceInput, which a replay uses, quitting, window events and key presses still get
    // through, and the key presses serve just full screen and screenshots.
    void handle(const SDL_Event& e) {
        if (!m_options.deviceInput && e.type != SDL_QUIT && e.type != SDL_WINDOWEVENT &&
            e.type != SDL_KEYDOWN)
            return;
        switch (e.type) {
        case SDL_QUIT:
            m_running = false;
            break;
        case SDL_WINDOWEVENT:
            handleWindow(e.window.event);
            break;
        case SDL_MOUSEBUTTONDOWN:
            // SDL also reports a finger as a mouse with the id SDL_TOUCH_MOUSEID. Those events are
            // dropped here and below, or one finger would make two touches.
            if (e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID) {
                m_mouseDown = true;
                queue(TouchPhase::Began, 0, windowToPixel(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            // A move counts only after a press that was queued here, so plain hovering sends no
            // touches.
            if (m_mouseDown && (e.motion.state & SDL_BUTTON_LMASK) && e.motion.which != SDL_TOUCH_MOUSEID)
                queue(TouchPhase::Moved, 0, windowToPixel(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            // If going to the background has already cancelled the touch, m_mouseDown is false and
            // a late button-up doesn't end it a second time.
            if (e.button.button == SDL_BUTTON_LEFT && m_mouseDown && e.button.which != SDL_TOUCH_MOUSEID) {
                m_mouseDown = false;
                queue(TouchPhase::Ended, 0, windowToPixel(e.button.x, e.button.y));
            }
            break;
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                     : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                              : TouchPhase::Moved;
            // Finger positions come as fractions of the window, not in window units, so they are
            // scaled straight to pixels: 0.5 on an output 1920 wide gives 960.
            int w = 0, h = 0;
            SDL_GetRendererOutputSize(m_renderer, &w, &h);
            queue(phase, kFingerIdBase + static_cast<int>(e.tfinger.fingerId),
                  {e.tfinger.x * static_cast<float>(w), e.tfinger.y * static_cast<float>(h)});
            break;
        }
        case SDL_KEYDOWN: {
            const SDL_Keycode key = e.key.keysym.sym;
            // Either Enter key counts, with either Alt key.
            const bool altEnter =
                (key == SDLK_RETURN || key == SDLK_KP_ENTER) && (e.key.keysym.mod & KMOD_ALT);
            if (!e.key.repeat && (key == SDLK_F11 || altEnter)) toggleFullscreen();
            if (!e.key.repeat && key == SDLK_F12) screenshot();
            // F11, Alt+Enter and F12 are handled above this line so that they also work in a
            // replay; the rest would disturb the recorded input.
            if (!m_options.deviceInput) break;
            const std::string name = SDL_GetKeyName(key);
            ControlId c = -1;
            // A menu key goes to the menu focus while a page or panel has one, not to the
            // game's controls (an arrow would also walk the hero under the pause panel).
            if (!e.key.repeat && !altEnter && InputMap::find(m_input.keys, name, c) &&
                !m_engine.menuFocus().takesKey(name))
                m_controls.press(c);
            // Alt+Enter is the window's own: it must not also press the focused menu button.
            if (!e.key.repeat && !altEnter) m_engine.events().queueKey(name, true);
            break;
        }
        case SDL_KEYUP: {
            const std::string name = SDL_GetKeyName(e.key.keysym.sym);
            ControlId c = -1;
            // The menu focus isn't asked on release: the key may have been pressed before a menu
            // opened, and the control would then stay held.
            if (InputMap::find(m_input.keys, name, c)) m_controls.release(c);
            m_engine.events().queueKey(name, false);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED:
            if (SDL_GameController* pad = SDL_GameControllerOpen(e.cdevice.which)) {
                // The added event carries a device index but the removed event an instance id, so
                // the map is keyed by the instance id to let removal find its pad.
                m_pads[SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad))] = pad;
                logLine("sdl", "controller connected: %s", SDL_GameControllerName(pad));
            }
            break;
        case SDL_CONTROLLERDEVICEREMOVED:
            if (auto it = m_pads.find(e.cdevice.which); it != m_pads.end()) {
                SDL_GameControllerClose(it->second);
                m_pads.erase(it);
                // A control held on the lost pad might get no release of its own, so all are let
                // go, those held by the keyboard too. The held flags are cleared with them so the
                // next push counts as new.
                m_controls.releaseAll();
                for (bool& held : m_stickHeld)
                    held = false;
                m_triggerHeld[0] = m_triggerHeld[1] = false;
            }
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const bool down = e.type == SDL_CONTROLLERBUTTONDOWN;
            const char* button =
                SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(e.cbutton.button));
            // SDL has no name for a code it doesn't know. The key is then empty: a bound control
            // still works, but no key event is queued.
            const std::string key = button ? padKeyName(button) : std::string();
            ControlId c = -1;
            if (InputMap::find(m_input.padButtons, e.cbutton.button, c)) {
                if (!down)
                    m_controls.release(c); // always: it may have been pressed before a panel opened
                else if (key.empty() || !m_engine.menuFocus().takesKey(key))
                    m_controls.press(c);
            }
            if (!key.empty()) m_engine.events().queueKey(key, down);
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            handleAxis(e.caxis.axis, e.caxis.value);
            break;
        default:
            break;
        }
    }

    // Turns an axis position into presses and releases. SDL sends many motion events for one
    // movement, so the held flags pick out the moments when the limit is crossed.
    void handleAxis(Uint8 axis, Sint16 value) {
        auto hold = [this](ControlId c, bool on) {
            if (on)
                m_controls.press(c);
            else
                m_controls.release(c);
        };
        // The left stick past its dead zone is the d-pad to the menus: one key event each way.
        auto stick = [this, &hold](ControlId c, int side, bool on) {
            // The order must match the side numbers passed below and the slots of m_stickHeld.
            static constexpr const char* kSides[] = {"Pad dpleft", "Pad dpright", "Pad dpup", "Pad dpdown"};
            // The menu focus is asked just at the crossing. If it takes the key, the control stays
            // up until the stick returns and is pushed again, even when the menu closes meanwhile.
            if (on && !m_stickHeld[side] && !m_engine.menuFocus().takesKey(kSides[side])) hold(c, true);
            if (!on) hold(c, false);
            // For values 0, -20000, -25000, -5000 on the X axis, the second queues a left key
            // down, the third nothing and the fourth the key up.
            if (on != m_stickHeld[side]) m_engine.events().queueKey(kSides[side], on);
            m_stickHeld[side] = on;
        };
        const ControlLayout& layout = m_controls.layout();
        ControlId trigger = -1;
        switch (axis) {
        case SDL_CONTROLLER_AXIS_LEFTX:
            // Both sides are checked on every event, so a swing from far left to far right in one
            // event releases left before it presses right.
            stick(layout.left, 0, value < -kStickDeadZone);
            stick(layout.right, 1, value > kStickDeadZone);
            break;
        case SDL_CONTROLLER_AXIS_LEFTY: // down is positive
            stick(layout.up, 2, value < -kStickDeadZone);
            stick(layout.down, 3, value > kStickDeadZone);
            break;
        case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        case SDL_CONTROLLER_AXIS_TRIGGERRIGHT: {
            const bool pressed = value > kStickDeadZone;
            const std::size_t side = axis == SDL_CONTROLLER_AXIS_TRIGGERLEFT ? 0 : 1;
            // The key event goes out once per crossing, not for every small change of the trigger.
            if (pressed != m_triggerHeld[side]) {
                m_triggerHeld[side] = pressed;
                // Named as the buttons are (padKeyName), so a page can bind a trigger too.
                if (const char* name =
                        SDL_GameControllerGetStringForAxis(static_cast<SDL_GameControllerAxis>(axis)))
                    m_engine.events().queueKey(std::string("Pad ") + name, pressed);
            }
            if (InputMap::find(m_input.padTriggers, axis, trigger)) hold(trigger, pressed);
            break;
        }
        default:
            // Another axis bound as a trigger, such as one of the right stick, counts as pressed
            // in its positive direction only.
            if (InputMap::find(m_input.padTriggers, axis, trigger)) hold(trigger, value > kStickDeadZone);
            break;
        }
    }

    void screenshot() {
        // Without a user folder there is nowhere to write, so the key does nothing.
        if (m_options.userDir.empty()) return;
        const std::string path = nextScreenshotPath(m_options.userDir, std::time(nullptr));
        if (path.empty()) {
            logLine("sdl", "no free screenshot name in %s", m_options.userDir.c_str());
            return;
        }
        if (renderScreenshot(m_engine, path))
            logLine("sdl", "screenshot %s", path.c_str());
        else
            logLine("sdl", "cannot write the screenshot %s", path.c_str());
    }

    void handleWindow(Uint8 event) {
        switch (event) {
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_RESIZED:
        case SDL_WINDOWEVENT_DISPLAY_CHANGED:
            // One resize can bring several of these events; syncFrameSize ignores a size that is
            // already set.
            syncFrameSize();
            m_needRedraw = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
            m_needRedraw = true;
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
        case SDL_WINDOWEVENT_MINIMIZED:
            // Losing focus and minimizing may both arrive for one change; m_background makes the
            // second do nothing. A replay ignores both, so it keeps running behind other windows.
            if (m_options.deviceInput) enterBackground();
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
        case SDL_WINDOWEVENT_RESTORED:
            if (m_options.deviceInput) leaveBackground();
            break;
        default:
            break;
        }
    }

    void enterBackground() {
        if (m_background) return;
        m_background = true;
        // Keys let go while another window has the focus send no key-up here, so held controls are
        // released now.
        m_controls.releaseAll();
        // The button-up may land in another window; the game must not wait for it.
        if (m_mouseDown) {
            m_mouseDown = false;
            // m_lastMouse is already in design points, so this goes to the engine's queue
            // directly; queue() would convert it again.
            m_engine.events().queueTouch(TouchPhase::Cancelled, 0, m_lastMouse);
        }
        // The callback replaces the default instead of adding to it, so one that wants the
        // animation and sound to stop has to stop them itself.
        if (m_callbacks.onBackground) {
            m_callbacks.onBackground();
        } else {
            m_engine.director().stopAnimation();
            m_engine.audio().pauseAll();
        }
    }

    void leaveBackground() {
        if (!m_background) return;
        m_background = false;
        if (m_callbacks.onForeground) {
            m_callbacks.onForeground();
        } else {
            m_engine.director().startAnimation();
            m_engine.audio().resumeAll();
        }
        // No new frame may be due yet, so ask for one drawing of the scene on return.
        m_needRedraw = true;
    }

    // Mouse events come in window units, which differ from pixels on HiDPI screens.
    Vec2 windowToPixel(int x, int y) const {
        int ww = 0, wh = 0, pw = 0, ph = 0;
        SDL_GetWindowSize(m_window, &ww, &wh);
        SDL_GetRendererOutputSize(m_renderer, &pw, &ph);
        // A window 800 units wide with 1600 pixels of output gives a factor of 2, so x 100 becomes
        // 200. A size of zero falls back to 1 and avoids the division.
        const float sx = ww > 0 ? static_cast<float>(pw) / static_cast<float>(ww) : 1.0f;
        const float sy = wh > 0 ? static_cast<float>(ph) / static_cast<float>(wh) : 1.0f;
        return {static_cast<float>(x) * sx, static_cast<float>(y) * sy};
    }

    void queue(TouchPhase phase, int id, Vec2 pixel) {
        Vec2 design = m_engine.director().frameToDesign(pixel);
        // Id 0 is the mouse. Its place is remembered for the cancel that enterBackground may have
        // to send.
        if (id == 0) m_lastMouse = design;
        m_engine.events().queueTouch(phase, id, design);
    }

    void syncFrameSize() {
        // A replay sets the frame sizes it recorded; the drawing scales to the window anyway.
        if (!m_options.deviceInput) return;
        int w = 0, h = 0;
        // A failed query or an empty output keeps the last good frame size.
        if (SDL_GetRendererOutputSize(m_renderer, &w, &h) != 0 || w <= 0 || h <= 0) return;
        Size frame{static_cast<float>(w), static_cast<float>(h)};
        if (!(m_engine.director().frameSize() == frame)) m_engine.director().setFrameSize(frame);
    }

    void toggleFullscreen() {
        const bool full = (SDL_GetWindowFlags(m_window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        if (SDL_SetWindowFullscreen(m_window, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
            logLine("sdl", "cannot toggle full screen: %s", SDL_GetError());
        // Done at once rather than left to the window event, so the next step already has the new
        // size. If the switch failed, the size is unchanged and this does nothing.
        syncFrameSize();
        m_needRedraw = true;
    }

    Engine& m_engine;
    const SdlRunOptions m_options;
    const SdlCallbacks m_callbacks;
    VirtualControls m_controls;
    InputMap m_input;
    std::map<SDL_JoystickID, SDL_GameController*> m_pads;
    SDL_Window* m_window;
    SDL_Renderer* m_renderer;
    std::unique_ptr<SdlRenderer> m_drawer; // while run() runs
    Uint64 m_last = 0;                     // performance counter at the previous pass
    double m_pending = 0;                  // real time not yet stepped, in seconds
    bool m_running = true;
    bool m_needRedraw = true;
    bool m_background = false;
    bool m_mouseDown = false;
    bool m_triggerHeld[2] = {false, false};
    Vec2 m_lastMouse;
    bool m_stickHeld[4] = {}; // left, right, up, down past the dead zone
};

// Drivers SDL falls back to when nothing can be shown.
bool drawsNowhere(const char* driver) {
    // A null driver name, SDL's answer when no video driver is running, counts as false.
    return driver && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Everything is tried together first. If that fails, video and events alone decide the result, and
// sound and controllers are then tried one by one, each failure costing just a log line.
bool initSdl() {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_AUDIO | SDL_INIT_EVENTS | SDL_INIT_GAMECONTROLLER) == 0)
        return true;
    // A machine without a sound device or controller support can still show the game.
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return false;
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) logLine("sdl", "no audio: %s", SDL_GetError());
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) logLine("sdl", "no controllers: %s", SDL_GetError());
    return true;
}

} // namespace

void setSdlControls(const ControlBindings& controls) {
    if (g_run) g_run->setControls(controls);
}

void setSdlFullscreen(bool on) {
    if (g_run) g_run->setFullscreen(on);
}

// Blocks until the game or the window ends and returns 0, or returns 1 when it can't start. A
// browser build doesn't return from the loop.
int runSdlWindow(Engine& engine, const SdlRunOptions& options, const SdlCallbacks& callbacks) {
    auto cannotStart = [&callbacks](const std::string& reason) {
        if (callbacks.onCannotStart)
            callbacks.onCannotStart(reason);
        else
            std::fprintf(stderr, "%s\n", reason.c_str());
    };
    // The loop keeps time by the clock, so presenting a frame must not wait for the display as
    // well.
    SDL_SetHint(SDL_HINT_RENDER_VSYNC, "0");
    // Stops SDL from making finger events out of the mouse, which would reach handle() as a second
    // touch.
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (!initSdl()) {
        cannotStart(std::string("cannot start SDL (") + SDL_GetError() + ")");
        return 1;
    }
    const char* askedDriver = SDL_getenv("SDL_VIDEODRIVER");
    // Only a fallback is refused: a run started with SDL_VIDEODRIVER=dummy asked for no display
    // and goes on.
    if ((!askedDriver || !*askedDriver) && drawsNowhere(SDL_GetCurrentVideoDriver())) {
        cannotStart(std::string("no display to open a window on (SDL fell back to its '") +
                    SDL_GetCurrentVideoDriver() + "' driver)");
        SDL_Quit();
        return 1;
    }
    // The user's folder comes second so that its mapping for a controller replaces the one from
    // the data folder. Both load before the loop opens any controller.
    for (const std::string& dir : {options.dataDir, options.userDir}) {
        if (dir.empty()) continue;
        std::string db = (std::filesystem::path(dir) / "gamecontrollerdb.txt").string();
        std::error_code ec;
        // The error code overload treats a path that can't be checked as absent instead of
        // throwing.
        if (std::filesystem::exists(db, ec) && SDL_GameControllerAddMappingsFromFile(db.c_str()) < 0)
            logLine("sdl", "bad controller mappings %s: %s", db.c_str(), SDL_GetError());
    }
    // Spine 4 exports write their atlas pages as WebP.
    const int imageFlags = IMG_INIT_PNG | IMG_INIT_JPG | IMG_INIT_WEBP;
    // IMG_Init returns the decoders it has, so a missing one is logged and the rest still work.
    // This comes before the prefetch, whose worker calls IMG_Load.
    if ((IMG_Init(imageFlags) & imageFlags) != imageFlags)
        logLine("sdl", "picture decoders: %s", IMG_GetError());
    // Remembered so that TTF_Quit is called only after a successful start.
    const bool ttf = TTF_Init() == 0;
    if (!ttf) logLine("sdl", "no text rendering: %s", TTF_GetError());

    // The first scene's pictures decode while the window and its renderer start.
    startPicturePrefetch(engine.textures().paths());

    // With high DPI allowed, the output can have more pixels than the window has units, which is
    // why windowToPixel exists.
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                                          SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
    SDL_Renderer* renderer = nullptr;
    if (window) {
        renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
        if (!renderer) {
            logLine("sdl", "no accelerated renderer (%s); drawing in software", SDL_GetError());
            renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
        }
    }
    if (!window || !renderer) {
        cannotStart(std::string("cannot open a window (") + SDL_GetError() + ")");
        if (window) SDL_DestroyWindow(window);
        // Waits for the worker, which may still be decoding, before IMG_Quit and SDL_Quit take
        // away what it uses.
        endPicturePrefetch();
        if (ttf) TTF_Quit();
        IMG_Quit();
        SDL_Quit();
        return 1;
    }
    if (!options.icon.empty()) {
        if (SDL_Surface* icon = IMG_Load(options.icon.c_str())) {
            // SDL keeps its own copy of the icon, so the surface can be freed at once.
            SDL_SetWindowIcon(window, icon);
            SDL_FreeSurface(icon);
        } else {
            logLine("sdl", "no window icon %s: %s", options.icon.c_str(), IMG_GetError());
        }
    }
    // Both must be set; one alone is ignored.
    if (options.minimumWidth > 0 && options.minimumHeight > 0)
        SDL_SetWindowMinimumSize(window, options.minimumWidth, options.minimumHeight);
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) == 0) logLine("sdl", "renderer %s", info.name);

    // A muted run never opens the sound device. The real audio is made here because its
    // constructor opens the device and so needs SDL started.
    if (options.mute)
        engine.setAudio(std::make_unique<RecordingAudio>());
    else
        engine.setAudio(std::make_unique<SdlAudio>());
#ifdef __EMSCRIPTEN__
    // Lives as long as the page: the browser calls into it until the page goes away.
    (new WindowRun(engine, options, callbacks, window, renderer))->run();
#else
    {
        // The inner scope ends the run, and closes its controllers, before the teardown below.
        WindowRun run(engine, options, callbacks, window, renderer);
        run.run();
    }
#endif
    // The mixer closes with the SDL audio, before SDL goes; the game keeps a quiet stand-in.
    engine.setAudio(std::make_unique<RecordingAudio>());
    SDL_DestroyRenderer(renderer);
    SDL_DestroyWindow(window);
    // Frees the pictures that were never drawn, after waiting for the worker if the game ended
    // early.
    endPicturePrefetch();
    if (ttf) TTF_Quit();
    IMG_Quit();
    SDL_Quit();
    return 0;
}

} // namespace eng
