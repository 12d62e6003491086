/*
 * Checks the replay text format, the recorder that writes it and the player that feeds it back to
 * an engine. The format tests push text through readReplay and writeReplay and compare fields,
 * errors or bytes. The end-to-end test runs one small game twice: recordRun drives it with live
 * input and writes a file, then playRun feeds that file to a fresh engine, and the logs, frame
 * counts and state hashes must agree. A recorder is used in a fixed order: create, start with a
 * header, record while frames run, then finish with the last frame and the hash.
 */
#include <gtest/gtest.h>

#include <engine/director.h>
#include <engine/engine.h>
#include <engine/random.h>
#include <engine/replay.h>
#include <engine/signal_safe_text.h>
#include <engine/touch.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

using eng::ReplayEvent;
using eng::ReplayEventKind;
using eng::TouchPhase;

// Leaves name at its default, since the round trip compares the name of every kind of event,
// touches included.
ReplayEvent touchAt(std::int64_t frame, TouchPhase phase, int id, float x, float y) {
    ReplayEvent e;
    e.frame = frame;
    e.kind = ReplayEventKind::Touch;
    e.phase = phase;
    e.id = id;
    e.location = {x, y};
    return e;
}

// Serves the kinds that carry at most a name; for Key and FrameSize the caller sets down or size
// afterwards.
ReplayEvent ofKind(std::int64_t frame, ReplayEventKind kind, std::string name = {}) {
    ReplayEvent e;
    e.frame = frame;
    e.kind = kind;
    e.name = std::move(name);
    return e;
}

// Joins the events in their file form, so two replays compare as one string and a single line can
// be searched for. Header, store and end line stay out, which limits the comparison to the input.
std::string eventsText(const eng::Replay& r) {
    std::string s;
    for (const ReplayEvent& e : r.events)
        s += eng::replayEventText(e);
    return s;
}

// The process id keeps test processes that run at the same time from writing to each other's
// files. Within one process the names must differ, and the caller removes the file.
std::string tempPath(const std::string& name) {
    return (std::filesystem::temp_directory_path() /
            (name + "-" + std::to_string(static_cast<long long>(::getpid())) + ".replay"))
        .string();
}

TEST(ReplayFormat, RoundTripKeepsEveryFieldExactly) {
    eng::Replay r;
    // The largest unsigned 64-bit value: a reader that went through a signed integer or a double
    // would not return it.
    r.seed = 18446744073709551615ull;
    r.frameSize = {1136.5f, 640};
    // Spaces, a percent sign and quotes in keys and values would break a format split on spaces
    // unless they are escaped.
    r.notes = {{"start", "battle:1:2:3", 0}, {"with space", "50% \"off\"", 0}};
    // Covers an empty value, a key with a space, and a tab, newline, percent sign and two-byte
    // UTF-8 character in one value. The Int entry that is no number shows that values travel as
    // text and are not parsed on the way.
    r.store = {{"empty", eng::StoredType::String, ""},
               {"money", eng::StoredType::Int, "5100"},
               {"name", eng::StoredType::String, "a b\nc\t%\xc3\xa9"},
               {"odd int", eng::StoredType::Int, "not a number"},
               {"sound", eng::StoredType::Bool, "true"}};
    // The coordinates need the shortest and longest forms of a float, up to the largest finite
    // one. Ids may be negative or large, and two events share frame 3, so the order inside a frame
    // has to survive as well.
    r.events = {touchAt(0, TouchPhase::Began, 7, 268.4f, -0.1f),
                touchAt(0, TouchPhase::Moved, 7, 1e-7f, 3.40282347e38f),
                touchAt(3, TouchPhase::Ended, -2, 0, 0), touchAt(3, TouchPhase::Cancelled, 1000, 1, 2)};
    // push_back copies, so one event object serves for both the press and the release.
    ReplayEvent key = ofKind(4, ReplayEventKind::Key, "Left Shift");
    key.down = true;
    r.events.push_back(key);
    key.down = false;
    r.events.push_back(key);
    ReplayEvent size = ofKind(4, ReplayEventKind::FrameSize);
    size.size = {1920, 1080};
    r.events.push_back(size);
    r.events.push_back(ofKind(9, ReplayEventKind::Background));
    r.events.push_back(ofKind(9, ReplayEventKind::Named, "reward"));
    r.events.push_back(ofKind(9, ReplayEventKind::Foreground));
    r.finished = true;
    r.finalFrame = 12;
    // The leading zeros show whether the hash is written with all sixteen digits, as the end line
    // searched for below expects.
    r.finalHash = 0x00ab00cd00ef0012ull;

    std::ostringstream out;
    eng::writeReplay(out, r);
    std::istringstream in(out.str());
    eng::Replay back;
    std::string error;
    ASSERT_TRUE(eng::readReplay(in, back, error)) << error << "\n" << out.str();

    EXPECT_EQ(back.seed, r.seed);
    EXPECT_EQ(back.frameSize, r.frameSize);
    // Sizes are asserted and not just expected, because the loops index both vectors by the length
    // of the original.
    ASSERT_EQ(back.notes.size(), r.notes.size());
    for (std::size_t i = 0; i < r.notes.size(); ++i) {
        EXPECT_EQ(back.notes[i].key, r.notes[i].key);
        EXPECT_EQ(back.notes[i].value, r.notes[i].value);
    }
    ASSERT_EQ(back.store.size(), r.store.size());
    for (std::size_t i = 0; i < r.store.size(); ++i) {
        EXPECT_EQ(back.store[i].key, r.store[i].key);
        EXPECT_EQ(back.store[i].type, r.store[i].type);
        EXPECT_EQ(back.store[i].value, r.store[i].value);
    }
    ASSERT_EQ(back.events.size(), r.events.size());
    for (std::size_t i = 0; i < r.events.size(); ++i) {
        const ReplayEvent &a = r.events[i], &b = back.events[i];
        EXPECT_EQ(b.frame, a.frame) << i;
        EXPECT_EQ(b.kind, a.kind) << i;
        EXPECT_EQ(b.name, a.name) << i;
        // Location, down and size are compared only for the kind of event that carries them.
        if (a.kind == ReplayEventKind::Touch) {
            EXPECT_EQ(b.phase, a.phase) << i;
            EXPECT_EQ(b.id, a.id) << i;
            EXPECT_EQ(b.location, a.location) << i; // bit for bit, not nearly
        }
        if (a.kind == ReplayEventKind::Key) {
            EXPECT_EQ(b.down, a.down) << i;
        }
        if (a.kind == ReplayEventKind::FrameSize) {
            EXPECT_EQ(b.size, a.size) << i;
        }
    }
    EXPECT_TRUE(back.finished);
    EXPECT_EQ(back.finalFrame, 12);
    EXPECT_EQ(back.finalHash, r.finalHash);
    EXPECT_NE(out.str().find("end 12 00ab00cd00ef0012\n"), std::string::npos);

    // Writing what was read must give the same bytes, so loading and saving a replay doesn't make
    // its text drift. This also catches a difference in a field that isn't compared above.
    std::ostringstream again;
    eng::writeReplay(again, back);
    EXPECT_EQ(again.str(), out.str());
}

TEST(ReplayFormat, BadFilesNameTheLineAndTheReason) {
    const std::string head = "input-replay 1\nseed 1\nframe 960 640\n";
    struct Case {
        std::string text;
        int line;
        std::string reason;
    };
    const Case cases[] = {
        {"", 1, "not a replay file"},
        {"seed 1\n", 1, "not a replay file"},
        {"input-replay x\n", 1, "not a replay file"},
        {"input-replay 0\n", 1, "not a replay file"},
        {"# made by hand\ninput-replay 2\n", 2, "version 2 is newer than this build reads (up to 1)"},
        {"input-replay 1\nframe 960 640\nend 0 0000000000000000\n", 3, "no seed line"},
        {"input-replay 1\nseed 1\nend 0 0000000000000000\n", 3, "no frame line"},
        {"input-replay 1\nseed 1\nseed 2\n", 3, "a second seed line"},
        {"input-replay 1\nseed -1\n", 2, "usage: seed N"},
        {"input-replay 1\nseed 1\nframe 960 0\n", 3, "usage: frame W H"},
        {"input-replay 1\nseed 1\nframe 1e30 1\n", 3, "usage: frame W H"},
        {"input-replay 1\nseed 1\nframe 1 1e-30\n", 3, "usage: frame W H"},
        {"input-replay 1\nseed 1\nframe 960 65536.5\n", 3, "usage: frame W H"},
        {head + "colour red\n", 4, "unknown line 'colour'"},
        {head + "store float x 1\n", 4, "usage: store"},
        {head + "app start\n", 4, "usage: app KEY VALUE"},
        {head + "app start a%4\n", 4, "usage: app KEY VALUE"},
        {head + "1 touch press 1 2 3\n", 4, "usage: FRAME touch"},
        {head + "1 touch down 1 2\n", 4, "usage: FRAME touch"},
        {head + "1 touch down 1 nan 3\n", 4, "usage: FRAME touch"},
        {head + "1 touch down 1.5 2 3\n", 4, "usage: FRAME touch"},
        {head + "1 key Left sideways\n", 4, "usage: FRAME key"},
        {head + "1 size 10\n", 4, "usage: FRAME size"},
        {head + "1 size 65537 640\n", 4, "usage: FRAME size"},
        {head + "1 size 640 0.5\n", 4, "usage: FRAME size"},
        {head + "1 background now\n", 4, "usage: FRAME background"},
        {head + "1 event\n", 4, "usage: FRAME event NAME"},
        {head + "1 jump\n", 4, "unknown event 'jump'"},
        {head + "-1 background\n", 4, "whole number >= 0"},
        {head + "5 background\n4 foreground\n", 5, "frame 4 comes after frame 5"},
        {head + "5 background\nseed 2\n", 5, "'seed' belongs before the first event"},
        {head + "5 background\nend 4 0000000000000000\n", 5, "before its last event"},
        {head + "end 4 00000000000000\n", 4, "usage: end FRAMES HASH"},
        {head + "end 4 0000000000000000\n1 background\n", 5, "nothing may follow the end line"},
        {head + "1 background\n\n", 5, "ends without its end line"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        eng::Replay r;
        std::string error;
        EXPECT_FALSE(eng::readReplay(in, r, error)) << c.text;
        const std::string want = "line " + std::to_string(c.line) + ": ";
        // rfind with position 0 can match only at the very start, so this tests for a prefix; the
        // reason may stand anywhere after it.
        EXPECT_EQ(error.rfind(want, 0), 0u) << c.text << "\ngot: " << error;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << "\ngot: " << error;
    }
}

// Width and height may run from 1 to 65536, both included, and may have fractions. The header and
// a size event must agree on that range, so each value is tried in both places; values just
// outside it, such as 0.5 and 65536.5, are refused in the test above.
TEST(ReplayFormat, FramesFromOnePixelToTheLargestWindowRead) {
    for (const char* frame : {"1 1", "65536 65536", "1 65536", "1920.5 1080"}) {
        std::istringstream in(std::string("input-replay 1\nseed 1\nframe ") + frame + "\n1 size " + frame +
                              "\nend 1 0000000000000000\n");
        eng::Replay r;
        std::string error;
        EXPECT_TRUE(eng::readReplay(in, r, error)) << frame << ": " << error;
    }
}

// Errors from a file start with its path. A parse error then has the line number, as in "path:4:
// usage", while a file that can't be read has no line to name.
TEST(ReplayFormat, LoadingNamesTheFile) {
    const std::string path = tempPath("replay-load");
    eng::Replay r;
    std::string error;
    // Clears a leftover of an earlier run, so that the first load meets a missing file.
    std::filesystem::remove(path);
    EXPECT_FALSE(eng::loadReplay(path, r, error));
    EXPECT_EQ(error, path + ": cannot read the file");
    // A directory exists, and on some platforms even opens as a stream, so the failure may show up
    // only on reading. The message must be the same.
    EXPECT_FALSE(eng::loadReplay(std::filesystem::temp_directory_path().string(), r, error));
    EXPECT_NE(error.find("cannot read the file"), std::string::npos);

    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is loaded.
    std::ofstream(path) << "input-replay 1\nseed 1\nframe 960 640\n3 touch down\n";
    EXPECT_FALSE(eng::loadReplay(path, r, error));
    EXPECT_EQ(error.rfind(path + ":4: usage: FRAME touch", 0), 0u) << error;

    std::ofstream(path) << "input-replay 1\nseed 9\nframe 960 640\n3 background\nend 3 0000000000000001\n";
    EXPECT_TRUE(eng::loadReplay(path, r, error)) << error;
    EXPECT_EQ(r.seed, 9u);
    ASSERT_EQ(r.events.size(), 1u);
    // Events and the end line remember where they stood in the file, header lines included. The
    // player needs this to name a line when playback fails.
    EXPECT_EQ(r.events[0].line, 4);
    EXPECT_EQ(r.endLine, 5);
    std::filesystem::remove(path);
}

// Pins the function to the published FNV-1a results. Replay files store these hashes, so a change
// to the function would make existing recordings fail to match.
TEST(ReplayHash, IsFnv1a64InSixteenDigits) {
    EXPECT_EQ(eng::fnv1a64(""), 0xcbf29ce484222325ull);
    EXPECT_EQ(eng::fnv1a64("a"), 0xaf63dc4c8601ec8cull);
    EXPECT_EQ(eng::fnv1a64("foobar"), 0x85944171f73967e8ull);
    EXPECT_EQ(eng::hashHex(1), "0000000000000001");
    EXPECT_EQ(eng::hashHex(0xffffffffffffffffull), "ffffffffffffffff");
}

// A scene whose state follows its input: every touch and key is logged with the frame it
// arrived in, and a began moves a marker by a random step, so a touch lost, moved or taken
// in another frame changes the state text.
struct Game {
    // Compared as a whole between recording and playback, so a changed, missing or reordered line
    // fails the test.
    std::vector<std::string> log;
    // Its x sums up touch positions and random steps. changeScene puts another node here, so the
    // callbacks read it through this and don't keep the old pointer.
    std::shared_ptr<eng::Node> marker;

    // Works through eng::director(), so an Engine must exist. Both runs start their recorder or
    // player first, so that the game meets no input before they listen.
    void build() {
        auto scene = std::make_shared<eng::Scene>();
        marker = std::make_shared<eng::Node>();
        scene->addChild(marker);
        eng::director().runWithScene(scene);
        addListener(*scene);
    }
    // Listens for one scene only; a new scene needs its own call. The callbacks keep a bare this,
    // so the Game has to be there for as long as input is delivered.
    void addListener(eng::Node& scene) {
        auto l = std::make_shared<eng::TouchListener>(eng::TouchListener::Kind::AllAtOnce);
        // A function that makes handlers: the outer call fixes the word for the log, the inner one
        // takes the touches. Only the pointer to the word is kept, which works because string
        // literals are passed.
        auto note = [this](const char* what) {
            return [this, what](const std::vector<eng::Touch>& ts) {
                for (const auto& t : ts) {
                    char line[96];
                    // The first touch of recordRun becomes "2 began 1 10.250 20.500": frame, word,
                    // id, x and y. snprintf cuts a line that would not fit the buffer.
                    std::snprintf(line, sizeof line, "%lld %s %d %.3f %.3f",
                                  static_cast<long long>(eng::engine().frameNumber()), what, t.id,
                                  static_cast<double>(t.location.x), static_cast<double>(t.location.y));
                    log.push_back(line);
                }
            };
        };
        // Logs first, then draws one random number for each touch. The marker ends up in the same
        // place only with the same seed and the same touches in the same order. A touch at x 10.25
        // with a draw of 207 adds 10.25 + 7 = 17.25.
        l->onTouchesBegan = [this, note](const std::vector<eng::Touch>& ts) {
            note("began")(ts);
            for (const auto& t : ts)
                marker->setPositionX(marker->positionX() + t.location.x +
                                     static_cast<float>(eng::random().next31() % 100));
        };
        l->onTouchesMoved = note("moved");
        l->onTouchesEnded = note("ended");
        l->onKey = [this](const std::string& key, bool down) {
            log.push_back(std::to_string(eng::engine().frameNumber()) + " key " + key +
                          (down ? " down" : " up"));
        };
        scene.addTouchListener(l);
    }
    // A new scene under a 0.1 s cross-fade: four frames in which no touch is delivered.
    void changeScene() {
        auto scene = std::make_shared<eng::Scene>();
        auto next = std::make_shared<eng::Node>();
        // Carries the sum over, so touches from before the change still show in the final state.
        next->setPositionX(marker->positionX());
        marker = next;
        scene->addChild(marker);
        addListener(*scene);
        // A default engine steps 0.025 s a frame, so 0.1 s makes the four frames.
        eng::director().replaceScene(scene, {eng::TransitionKind::CrossFade, 0.1});
    }
};

// Filled in the same way by recordRun and playRun, so that the test can compare the two field by
// field.
struct Outcome {
    std::vector<std::string> log;
    // The frame numbers at which the named event was handled, which show that it came at the same
    // moment in both runs.
    std::vector<std::int64_t> rewards;
    std::int64_t frames = 0;
    std::uint64_t hash = 0;
    eng::Size frameSize;
};

// What a device would do, frame by frame, while the recorder listens.
Outcome recordRun(const std::string& path) {
    eng::EngineOptions eo;
    eo.seed = 42;
    eng::Engine engine(eo);
    // Set before the header takes the store's entries, so playback also begins with 7.
    engine.store().setInt("money", 7);
    Game game;
    Outcome o;
    eng::ReplayRecorder rec;
    // EXPECT and not ASSERT, because the fatal macros leave with a plain return, which a function
    // with a result doesn't allow.
    EXPECT_TRUE(rec.create(path));
    // Holds the state from before the first frame. Taken later, the store would already contain
    // the effects of the run, and playback would apply them a second time.
    eng::Replay header;
    header.seed = eo.seed;
    header.frameSize = engine.director().frameSize();
    header.store = engine.store().entries();
    rec.start(header);
    game.build();

    auto& ev = engine.events();
    // Frames 0 and 1 pass without input, so the first touch is taken in frame 2.
    engine.runFrames(2);
    ev.queueTouch(TouchPhase::Began, 1, {10.25f, 20.5f});
    ev.queueKey("Left Shift", true);
    engine.stepFrame();
    // Two touches in one frame, 3, so that their order inside the frame is tested too.
    ev.queueTouch(TouchPhase::Moved, 1, {30, 40});
    ev.queueTouch(TouchPhase::Began, 2, {1, 2});
    engine.stepFrame();
    game.changeScene();
    ev.queueTouch(TouchPhase::Began, 3, {5, 5}); // dropped: the transition runs
    engine.stepFrame();
    // Frames 5 to 9 outlast the rest of the fade, so touch 4 reaches the new scene in frame 10.
    engine.runFrames(5);
    ev.queueTouch(TouchPhase::Began, 4, {6, 6});
    engine.director().setFrameSize({1136, 640});
    engine.stepFrame();
    // Recorded before the clock stops, in the order the playback handlers use as well.
    rec.recordBackground();
    engine.director().stopAnimation();
    // With the clock stopped a step doesn't advance the frame number. Background, reward and
    // foreground therefore all belong to frame 11.
    engine.stepFrame();
    engine.store().setInt("money", engine.store().getInt("money", 0) + 50);
    rec.recordNamed("reward");
    o.rewards.push_back(engine.frameNumber());
    engine.stepFrame();
    ev.queueTouch(TouchPhase::Ended, 4, {7, 7}); // waits in the queue until the clock runs
    rec.recordForeground();
    engine.director().startAnimation();
    // The waiting touch is taken in frame 11, the first after the restart, and the run ends at
    // frame number 14.
    engine.runFrames(3);

    o.log = game.log;
    o.frames = engine.frameNumber();
    // Taken after the last frame and before finish, since the same value goes into the file's end
    // line and the outcome.
    o.hash = eng::fnv1a64(eng::engineStateText());
    o.frameSize = engine.director().frameSize();
    EXPECT_TRUE(rec.finish(o.frames, o.hash));
    return o;
}

// Plays path back; with recordTo, records the replay as it goes.
Outcome playRun(const eng::Replay& replay, const std::string& recordTo = {}) {
    // Seed, frame size and store come from the replay and are set before the game is built, so it
    // starts from the recorded state. A difference here would show up as a different hash at the
    // end.
    eng::EngineOptions eo;
    eo.seed = replay.seed;
    eo.frameSize = replay.frameSize;
    eng::Engine engine(eo);
    // Filled while still owned here; after the move it is reached through engine.store().
    auto store = std::make_unique<eng::MemoryStore>();
    store->restore(replay.store);
    engine.setStore(std::move(store));
    Game game;
    Outcome o;
    eng::ReplayPlayer player;
    eng::ReplayRecorder rec;
    eng::ReplayPlayer::Handlers h;
    // The handlers repeat what recordRun did to the engine at these points, and record first as it
    // did, so a second recording gives the same text. They call rec even without recordTo, when it
    // was never created or started.
    h.background = [&] {
        rec.recordBackground();
        engine.director().stopAnimation();
    };
    h.foreground = [&] {
        rec.recordForeground();
        engine.director().startAnimation();
    };
    // The replay holds only the event's name, so its effect, the 50 added to the money, has to be
    // repeated here.
    h.named = [&](const std::string& name) {
        EXPECT_EQ(name, "reward");
        engine.store().setInt("money", engine.store().getInt("money", 0) + 50);
        o.rewards.push_back(engine.frameNumber());
        rec.recordNamed(name);
    };
    // The handlers refer to rec, engine and o, which must stay alive while playback runs.
    player.start(replay, h);
    if (!recordTo.empty()) {
        EXPECT_TRUE(rec.create(recordTo));
        eng::Replay header;
        header.seed = replay.seed;
        header.frameSize = replay.frameSize;
        header.store = engine.store().entries();
        rec.start(header);
    }
    game.build();
    // The scene change is the game's own doing, at the frame it did it in.
    while (!player.finished() && engine.frameNumber() < 4)
        engine.stepFrame();
    // Frames 0 to 3 have run by now, as in recordRun. One frame earlier the fade would swallow
    // touch 2, and the logs would differ.
    game.changeScene();
    // The guard turns a playback that never finishes into a failed check below instead of a hang.
    for (int guard = 0; !player.finished() && guard < 1000; ++guard)
        engine.stepFrame();
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(player.error(), "");
    EXPECT_TRUE(engine.director().hasEnded());
    engine.runFrames(3); // the end holds
    o.log = game.log;
    // Read after the three extra steps, so the comparison with the recorded run fails if anything
    // moves after the end.
    o.frames = engine.frameNumber();
    o.hash = eng::fnv1a64(eng::engineStateText());
    o.frameSize = engine.director().frameSize();
    if (!recordTo.empty()) {
        EXPECT_TRUE(rec.finish(o.frames, o.hash));
    }
    return o;
}

// Records a run, plays it while recording again, and compares the outcomes and both files. The
// last playback changes one touch to show that the hash reacts to input; without that, equal
// hashes would prove little.
TEST(ReplayRecorderAndPlayer, APlaybackMeetsTheSameInputInTheSameFramesAndEndsInTheSameState) {
    const std::string first = tempPath("replay-first"), second = tempPath("replay-second");
    const Outcome recorded = recordRun(first);
    eng::Replay replay;
    std::string error;
    ASSERT_TRUE(eng::loadReplay(first, replay, error)) << error;
    EXPECT_EQ(replay.finalFrame, recorded.frames);
    EXPECT_EQ(replay.finalHash, recorded.hash);
    ASSERT_EQ(replay.store.size(), 1u);
    EXPECT_EQ(replay.store[0].value, "7");
    // The touch dropped during the transition is in the file, as it was taken from the queue.
    const std::string events = eventsText(replay);
    // Frame 4 is the first of the fade: two frames without input and two with touches come before
    // it.
    EXPECT_NE(events.find("4 touch down 3 5 5\n"), std::string::npos) << events;
    EXPECT_NE(events.find("key Left%20Shift down\n"), std::string::npos) << events;

    const Outcome played = playRun(replay, second);
    EXPECT_EQ(played.log, recorded.log);
    EXPECT_EQ(played.rewards, recorded.rewards);
    EXPECT_EQ(played.frames, recorded.frames);
    EXPECT_EQ(played.frameSize, recorded.frameSize);
    // Compared as text so that a failure prints the hashes as they stand in the files.
    EXPECT_EQ(eng::hashHex(played.hash), eng::hashHex(recorded.hash));

    // Recording a replay gives the same events again, size change and lifecycle included.
    eng::Replay again;
    ASSERT_TRUE(eng::loadReplay(second, again, error)) << error;
    EXPECT_EQ(eventsText(again), events);
    EXPECT_EQ(again.finalHash, recorded.hash);

    // One touch elsewhere: another state.
    for (ReplayEvent& e : replay.events)
        if (e.kind == ReplayEventKind::Touch && e.id == 2) e.location = {500, 2};
    // Touch 2 began at x 1 and now begins at 500, which puts the marker 499 further on while the
    // random draws stay the same.
    EXPECT_NE(playRun(replay).hash, recorded.hash);
    std::filesystem::remove(first);
    std::filesystem::remove(second);
}

TEST(ReplayRecorderAndPlayer, ABackgroundThatNeverEndsStopsThePlaybackWithItsLine) {
    std::istringstream in("input-replay 1\nseed 1\nframe 960 640\n2 background\nend 10 0000000000000000\n");
    eng::Replay replay;
    std::string error;
    ASSERT_TRUE(eng::readReplay(in, replay, error)) << error;
    eng::Engine engine;
    eng::ReplayPlayer player;
    // Handlers with nothing set are accepted; the player finds the problem without help from the
    // game.
    player.start(replay, {});
    for (int i = 0; i < 50 && !player.finished(); ++i)
        engine.stepFrame();
    EXPECT_TRUE(player.finished());
    EXPECT_EQ(engine.frameNumber(), 2);
    EXPECT_EQ(player.error().rfind("line 4: ", 0), 0u) << player.error();
    EXPECT_TRUE(engine.director().hasEnded());
}

} // namespace

namespace {

// The recorder's own input of recordRun, shorter: touches and keys over a few frames.
void stepWithInput(eng::Engine& engine, int frames) {
    for (int i = 0; i < frames; ++i) {
        // Ids start at 0 again in every call. Space goes down in even rounds and up in odd ones,
        // so each frame adds one touch line and one key line.
        engine.events().queueTouch(TouchPhase::Began, i, {static_cast<float>(i), 2.5f});
        engine.events().queueKey("Space", i % 2 == 0);
        engine.stepFrame();
    }
}

// A file that can't be opened gives an empty text, so the caller's comparison fails.
std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

} // namespace

// An end line holds either sixteen hex digits or exactly the word unknown, for a run whose state
// hash was not known. Accepted lines must also be written back unchanged.
TEST(ReplayFormat, EndLinesWithAndWithoutAStateHash) {
    const std::string head = "input-replay 1\nseed 1\nframe 960 640\n3 background\n";
    struct Case {
        std::string end;
        bool reads;
        // This and frame are looked at only if the line reads.
        bool hashKnown;
        std::int64_t frame;
    };
    const Case cases[] = {
        {"end 12 00ab00cd00ef0012", true, true, 12},
        {"end 12 unknown", true, false, 12},
        {"end 3 unknown", true, false, 3}, // an event in the last frame begun
        {"end 12 Unknown", false, false, 0},
        {"end 12 unknow", false, false, 0},
        {"end unknown", false, false, 0},
        {"end 12 unknown 00ab00cd00ef0012", false, false, 0},
        {"end -1 unknown", false, false, 0},
        {"end 2 unknown", false, false, 0}, // before its last event
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        std::istringstream in(head + c.end + "\n");
        eng::Replay r;
        std::string error;
        ASSERT_EQ(eng::readReplay(in, r, error), c.reads) << error;
        if (!c.reads) {
            EXPECT_EQ(error.rfind("line 5: ", 0), 0u) << error;
            continue;
        }
        EXPECT_TRUE(r.finished);
        EXPECT_EQ(r.hashKnown, c.hashKnown);
        EXPECT_EQ(r.finalFrame, c.frame);
        // Without a known hash finalHash says nothing, so it is left unchecked.
        if (c.hashKnown) {
            EXPECT_EQ(r.finalHash, 0x00ab00cd00ef0012u);
        }
        std::ostringstream again;
        eng::writeReplay(again, r);
        EXPECT_EQ(again.str(), head + c.end + "\n");
    }
}

// An append goes in whole or not at all, and the first refusal sets cut for good. Two appends of
// five bytes fill the ten exactly, which still counts as fitting.
TEST(SignalSafeText, KeepsWholeAppendsUpToItsCapacityAndStaysCutAfter) {
    eng::SignalSafeText text(10);
    EXPECT_TRUE(text.append("abcd\n"));
    EXPECT_TRUE(text.append("efgh\n")); // exactly full
    EXPECT_FALSE(text.cut());
    EXPECT_FALSE(text.append("i"));
    EXPECT_TRUE(text.cut());
    EXPECT_EQ(text.view(), "abcd\nefgh\n");

    // Eight of ten bytes are used, so the four of the next line are refused. The single newline
    // would make nine but is refused too, as it would otherwise hide the gap.
    eng::SignalSafeText roomy(10);
    EXPECT_TRUE(roomy.append("abcdefg\n"));
    EXPECT_FALSE(roomy.append("xyz\n")); // does not fit: nothing of it goes in
    EXPECT_FALSE(roomy.append("\n"));    // would fit, but a later line never follows a lost one
    EXPECT_EQ(roomy.view(), "abcdefg\n");
}

TEST(ReplayRecorder, KeepsInMemoryWhatItWritesToItsFile) {
    const std::string path = tempPath("replay-memory");
    eng::Engine engine;
    eng::ReplayRecorder rec;
    ASSERT_TRUE(rec.create(path));
    // Asked for before start, so the header is kept along with the events. The cap is far above
    // what eight frames write.
    rec.keepInMemory(1 << 20);
    eng::Replay header;
    header.store = {{"money", eng::StoredType::Int, "7"}};
    rec.start(header);
    stepWithInput(engine, 6);
    // Six frames have run, so the change is recorded for frame 6.
    engine.director().setFrameSize({1136, 640});
    stepWithInput(engine, 2);
    // Copied, since the recorder's text is compared with it again after finish.
    const std::string kept(rec.memoryText()->view());
    ASSERT_TRUE(rec.finish(engine.frameNumber(), 0x1234));
    // -1 means that nothing was cut.
    EXPECT_EQ(rec.memoryCutFrame(), -1);
    EXPECT_EQ(std::string(rec.memoryText()->view()), kept); // a report adds its own end line
    // The file is the kept text plus the end line, for 6 + 2 = 8 frames.
    EXPECT_EQ(kept + eng::replayEndText(8, 0x1234), fileText(path));
    EXPECT_NE(kept.find("6 size 1136 640\n"), std::string::npos);
    std::filesystem::remove(path);
}

TEST(ReplayRecorder, PastItsCapTheKeptTextEndsAtAWholeLineAndNamesTheFrameItLost) {
    const std::string path = tempPath("replay-cap");
    eng::Engine engine;
    eng::ReplayRecorder rec;
    ASSERT_TRUE(rec.create(path));
    // A touch and a key line take nearly 40 bytes a frame, so 300 bytes run out long before frame
    // 40.
    rec.keepInMemory(300);
    rec.start(eng::Replay{});
    stepWithInput(engine, 40);
    ASSERT_TRUE(rec.finish(engine.frameNumber(), 1));
    // The frame of the first event that didn't fit. Above 0 it rules out both the -1 for no cut
    // and a cut in the very first frame.
    const std::int64_t cut = rec.memoryCutFrame();
    ASSERT_GT(cut, 0);
    ASSERT_LT(cut, 40);

    // The kept text with an end line at the cut frame reads, and holds the file's events
    // of every frame before it.
    std::istringstream kept(std::string(rec.memoryText()->view()) + "end " + std::to_string(cut) + " " +
                            eng::kUnknownHashWord + "\n");
    eng::Replay prefix, whole;
    std::string error;
    ASSERT_TRUE(eng::readReplay(kept, prefix, error)) << error;
    ASSERT_TRUE(eng::loadReplay(path, whole, error)) << error;
    // The cap covers only what the recorder kept, not the end line added above.
    EXPECT_LE(rec.memoryText()->view().size(), 300u);
    ASSERT_LE(prefix.events.size(), whole.events.size());
    for (std::size_t i = 0; i < prefix.events.size(); ++i)
        EXPECT_EQ(eng::replayEventText(prefix.events[i]), eng::replayEventText(whole.events[i])) << i;
    // The cut frame may be kept in part, say its touch without its key, so there can be more
    // events than those before it but never fewer.
    std::size_t before = 0;
    for (const ReplayEvent& e : whole.events)
        if (e.frame < cut) ++before;
    EXPECT_GE(prefix.events.size(), before);
    std::filesystem::remove(path);
}
