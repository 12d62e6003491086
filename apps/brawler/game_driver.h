// The driver commands and dumps that know the game: profile, store, host, reward.
#pragma once

namespace eng {
class ScriptDriver;
}
class RecordingHost;

void addGameDriverCommands(eng::ScriptDriver& driver, RecordingHost& host);
