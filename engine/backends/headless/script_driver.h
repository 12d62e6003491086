// The automation driver: runs a text script against the engine, headless, as fast as
// the machine allows. One command per line; a line starting with '#' is a comment. A UTF-8
// byte-order mark before the first line is skipped.
//
//   frames N                      step N frames
//   touch down|move|up|cancel ID X Y   one touch change in design points (y up)
//   tap NAME                      touch down on the node named NAME, one frame, up, one frame
//   hold NAME / release NAME      the down and the up of a tap, separately
//   key NAME                      a key pressed and released (the menus, tools such as the viewer),
//                                 one frame
//   pad BUTTON                    a controller button pressed and released, as the window sends
//                                 it (key event "Pad BUTTON", menu_focus.h), one frame
//   background / foreground       the app leaves / returns to the foreground
//   dump WHAT                     one line of JSON on standard output (scene, audio,
//                                 log, missing, nodes, focus, and what the game adds)
//
// NAME is what a visible node shows: its picture file, frame name, label text or button
// title, found by eng::findVisibleByLook (node_finder.h).
// A bad line stops the run with "line N: reason".
#pragma once

#include <functional>
#include <iosfwd>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/geometry.h"

namespace eng {

class ScriptDriver {
public:
    using Dump = std::function<nlohmann::json()>;
    // Returns an empty string on success, else the reason.
    using Command = std::function<std::string(const std::vector<std::string>& args)>;

    ScriptDriver();
    void addDump(const std::string& what, Dump dump);
    void addCommand(const std::string& name, Command command);
    // Called when the app goes to / comes back from the background.
    void setLifecycle(std::function<void()> background, std::function<void()> foreground);

    // Runs the script; false with error() set on a bad line.
    bool run(std::istream& script, std::ostream& out);
    const std::string& error() const { return m_error; }

private:
    std::string execute(const std::vector<std::string>& words, std::ostream& out);
    std::string touchAt(const std::string& name, bool down);

    std::map<std::string, Dump> m_dumps;
    std::map<std::string, Command> m_commands;
    std::function<void()> m_background;
    std::function<void()> m_foreground;
    struct Held {
        int id = 0;
        Vec2 at;
    };
    std::map<std::string, Held> m_held;
    int m_nextTouchId = 100;
    std::string m_error;
};

} // namespace eng
