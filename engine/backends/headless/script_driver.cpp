/*
 * Runs a text script against the current engine: run splits each line into words, and execute
 * turns them into queued input, stepped frames, lifecycle callbacks or a JSON dump written to the
 * output. An empty string means success throughout, and the first other result stops the script
 * with its line number. Held touches are remembered by node name between lines, so a press and its
 * release can be separate commands. Tap, hold, release, key and pad step the engine themselves,
 * while touch only queues its event and needs a later frame. Dumps and further commands are looked
 * up by name in tables that callers can extend.
 */
#include "script_driver.h"

#include <charconv>
#include <istream>
#include <ostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "engine/audio.h"
#include "engine/button.h"
#include "engine/director.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "engine/menu_focus.h"
#include "engine/node.h"
#include "engine/node_finder.h"
#include "engine/touch.h"

#include "engine/words.h"

namespace eng {

namespace {

// The whole word must be a number: "12x" fails because parsing stops before the end, and so do an
// empty word and a value out of range.
bool toInt(const std::string& s, long long& out) {
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

// Reaching the end of the stream proves that nothing followed the number, so "1.5" passes and
// "1.5x" does not.
bool toFloat(const std::string& s, float& out) {
    std::istringstream in(s);
    in >> out;
    return !in.fail() && in.eof();
}

// Puts a name with spaces back together: from the words tap, New, Game, starting at 1, it makes
// "New Game".
std::string joinFrom(const std::vector<std::string>& words, std::size_t from) {
    std::string s;
    for (std::size_t i = from; i < words.size(); ++i) {
        if (i > from) s += ' ';
        s += words[i];
    }
    return s;
}

nlohmann::json audioDump() {
    nlohmann::json j;
    // Null when the engine's audio is not the recording kind; the dump then has just the two music
    // fields.
    auto* rec = dynamic_cast<RecordingAudio*>(&Engine::current().audio());
    Audio& a = Engine::current().audio();
    j["musicPlaying"] = a.isBackgroundMusicPlaying();
    j["musicVolume"] = a.backgroundMusicVolume();
    if (rec) {
        j["music"] = rec->music();
        j["looping"] = rec->loopingEffects();
        nlohmann::json calls = nlohmann::json::array();
        // Fields that mean nothing for a call are left out, so a reader must allow for missing
        // keys; an id of 0 is left out too.
        for (const AudioCall& c : rec->calls()) {
            nlohmann::json e{{"op", c.op}};
            if (!c.file.empty()) e["file"] = c.file;
            if (c.op == "playMusic" || c.op == "playEffect") e["loop"] = c.loop;
            if (c.op == "playEffect") {
                e["pitch"] = c.pitch;
                e["pan"] = c.pan;
                e["gain"] = c.gain;
            }
            if (c.id) e["id"] = c.id;
            if (c.op == "musicVolume") e["volume"] = c.volume;
            calls.push_back(std::move(e));
        }
        j["calls"] = std::move(calls);
    }
    return j;
}

} // namespace

// The built-in dumps ask for the current engine when they run, not here, so constructing the
// driver needs no engine.
ScriptDriver::ScriptDriver() {
    addDump("scene", [] {
        Scene* s = Engine::current().director().runningScene();
        nlohmann::json j = s ? s->describeTree() : nlohmann::json(nullptr);
        return j;
    });
    addDump("audio", [] { return audioDump(); });
    addDump("log", [] { return nlohmann::json(Engine::current().log().lines()); });
    addDump("missing", [] { return nlohmann::json(Engine::current().files().missing()); });
    // Where the menu focus is: on which target (its title, else as `tap` names it), its
    // centre, whether it shows, and its scope (the root's picture, else its type); nulls
    // without an active scope.
    addDump("focus", [] {
        MenuFocus& f = Engine::current().menuFocus();
        Node* on = f.focused();
        nlohmann::json j{{"shown", f.shown()}, {"on", nullptr}, {"at", nullptr}, {"scope", nullptr}};
        if (Node* scope = f.activeScope())
            j["scope"] = scope->lookName().empty() ? std::string(scope->typeName()) : scope->lookName();
        if (on) {
            const auto* b = dynamic_cast<const Button*>(on);
            j["on"] = b && !b->titleText().empty() ? b->titleText() : on->lookName();
            // The centre of the node's own box taken to world space, the same point touchAt
            // presses.
            const Size s = on->contentSize();
            const Vec2 at = on->convertToWorldSpace({s.width / 2, s.height / 2});
            j["at"] = {at.x, at.y};
        }
        return j;
    });
    // Every node alive against those in the running scene's tree: the rest are held elsewhere
    // (a scene being left, a running action's target, a page's cache, or a leak).
    addDump("nodes", [] {
        const Scene* s = Engine::current().director().runningScene();
        return nlohmann::json{{"live", Node::liveCount()}, {"scene", s ? s->treeSize() : 0}};
    });
}

// A name already present is replaced, built-in dumps included.
void ScriptDriver::addDump(const std::string& what, Dump dump) {
    m_dumps[what] = std::move(dump);
}
// Execute tries its built-in names first, so a command registered as "tap", for instance, is not
// reached.
void ScriptDriver::addCommand(const std::string& name, Command command) {
    m_commands[name] = std::move(command);
}
// Either function may be empty; its command then does nothing and still succeeds.
void ScriptDriver::setLifecycle(std::function<void()> background, std::function<void()> foreground) {
    m_background = std::move(background);
    m_foreground = std::move(foreground);
}

// A press looks the node up and stores the touch id and point under its name. A release uses that
// stored record instead of a new lookup, so it works even when the node has since moved or gone.
std::string ScriptDriver::touchAt(const std::string& name, bool down) {
    Engine& e = Engine::current();
    if (down) {
        Node* n = findVisibleByLook(name);
        if (!n) return "no visible node named '" + name + "'";
        Size s = n->contentSize();
        Vec2 at = n->convertToWorldSpace({s.width / 2, s.height / 2});
        Held h{m_nextTouchId++, at};
        m_held[name] = h;
        e.events().queueTouch(TouchPhase::Began, h.id, at);
    } else {
        auto it = m_held.find(name);
        if (it == m_held.end()) return "'" + name + "' is not held";
        e.events().queueTouch(TouchPhase::Ended, it->second.id, it->second.at);
        // Erased last, because the queued event reads its id and point from this entry.
        m_held.erase(it);
    }
    // One frame for each call, so a tap has its press and its release in separate frames.
    e.stepFrame();
    return {};
}

// The list must not be empty, since the first word is read unchecked; run skips blank lines for
// this reason. Returns an empty string or the message to report.
std::string ScriptDriver::execute(const std::vector<std::string>& w, std::ostream& out) {
    Engine& e = Engine::current();
    const std::string& cmd = w[0];
    if (cmd == "frames") {
        long long n = 0;
        if (w.size() != 2 || !toInt(w[1], n) || n < 0) return "usage: frames N";
        // A game that ends early cuts the count short, which is not an error.
        for (long long i = 0; i < n && !e.director().hasEnded(); ++i)
            e.stepFrame();
        return {};
    }
    if (cmd == "touch") {
        static const std::map<std::string, TouchPhase> phases{{"down", TouchPhase::Began},
                                                              {"move", TouchPhase::Moved},
                                                              {"up", TouchPhase::Ended},
                                                              {"cancel", TouchPhase::Cancelled}};
        long long id = 0;
        float x = 0, y = 0;
        // The word count is tested first, as the later tests index up to w[4].
        if (w.size() != 5 || !phases.count(w[1]) || !toInt(w[2], id) || !toFloat(w[3], x) ||
            !toFloat(w[4], y))
            return "usage: touch down|move|up|cancel ID X Y";
        // No frame is stepped here, so several touches can be queued for the same frame: two
        // "touch down" lines with different ids, then "frames 1".
        e.events().queueTouch(phases.at(w[1]), static_cast<int>(id), {x, y});
        return {};
    }
    if (cmd == "tap") {
        if (w.size() < 2) return "usage: tap NAME";
        std::string name = joinFrom(w, 1);
        // When the press finds no node its message is returned and no release is tried.
        if (std::string err = touchAt(name, true); !err.empty()) return err;
        return touchAt(name, false);
    }
    // A hold lasts over the following lines until a release with the same name.
    if (cmd == "hold" || cmd == "release") {
        if (w.size() < 2) return "usage: " + cmd + " NAME";
        return touchAt(joinFrom(w, 1), cmd == "hold");
    }
    if (cmd == "key") {
        if (w.size() != 2) return "usage: key NAME";
        // Press and release are both queued before the single frame, unlike a tap.
        e.events().queueKey(w[1], true);
        e.events().queueKey(w[1], false);
        e.stepFrame();
        return {};
    }
    if (cmd == "pad") {
        // A controller button as the window sends it to the game: a key event of its own name.
        const std::string key = w.size() == 2 ? padKeyName(w[1]) : std::string();
        // A wrong word count also leaves the key empty, so this one test covers both mistakes.
        if (key.empty()) return "usage: pad BUTTON (a controller-map name: a, b, dpup, dpdown, ...)";
        e.events().queueKey(key, true);
        e.events().queueKey(key, false);
        e.stepFrame();
        return {};
    }
    if (cmd == "background") {
        if (m_background) m_background();
        return {};
    }
    if (cmd == "foreground") {
        if (m_foreground) m_foreground();
        return {};
    }
    if (cmd == "dump") {
        if (w.size() != 2) return "usage: dump WHAT";
        auto it = m_dumps.find(w[1]);
        if (it == m_dumps.end()) {
            std::string known;
            for (const auto& [k, v] : m_dumps)
                known += (known.empty() ? "" : ", ") + k;
            return "unknown dump '" + w[1] + "' (known: " + known + ")";
        }
        // The JSON is written without indentation, so each dump is exactly one line of output.
        out << it->second().dump() << '\n';
        // Flushed at once so that a program reading the output gets the dump before the next
        // command runs.
        out.flush();
        return {};
    }
    auto it = m_commands.find(cmd);
    // A registered command gets its arguments without its own name, and its result is passed on as
    // the error or success.
    if (it != m_commands.end()) return it->second(std::vector<std::string>(w.begin() + 1, w.end()));
    return "unknown command '" + cmd + "'";
}

// Returns false at the first failing line, with the reason in m_error, and true at the end of the
// script or of the game.
bool ScriptDriver::run(std::istream& script, std::ostream& out) {
    std::string line;
    int number = 0;
    while (std::getline(script, line)) {
        // Blank and comment lines count too, so the number matches the one an editor shows.
        ++number;
        // Editors on some systems start a UTF-8 file with a byte-order mark.
        if (number == 1 && line.starts_with("\xEF\xBB\xBF")) line.erase(0, 3);
        std::vector<std::string> words = splitWords(line);
        if (words.empty() || words[0][0] == '#') continue;
        std::string err = execute(words, out);
        if (!err.empty()) {
            m_error = "line " + std::to_string(number) + ": " + err;
            return false;
        }
        // Tested after each command: once the game has ended the remaining lines are not read, and
        // the run counts as a success.
        if (Engine::current().director().hasEnded()) break;
    }
    return true;
}

} // namespace eng
