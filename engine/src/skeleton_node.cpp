/*
 * Reads and writes the JSON skeleton format, builds a tree of bones from it and poses those bones
 * along a timeline. Text goes through parseSkeletonFile into shared immutable data, which a small
 * mutex-guarded cache hands to both SkeletonNode::create and Timeline::create. When both hold the
 * same data pointer, a timeline started on the node pairs its tracks with the bones by index.
 * After that, play and advance move the frame and applyPose writes the interpolated keys to the
 * bones. A failed load gives one shared empty object instead of null.
 */
#include "engine/skeleton_node.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <optional>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/check.h"
#include "engine/engine.h"
#include "engine/file_system.h"
#include "engine/log.h"
#include "engine/sprite.h"

namespace eng {

using json = nlohmann::json;

namespace {

// --- reading: every accessor checks the type first, so nothing throws.

class Reader {
public:
    explicit Reader(std::string& error) : m_error(error) {}

    // Returns false in every case, so a parser can record the message and leave in one statement.
    // An empty `where` gives the bare message, which is how errors at the root of the file are
    // reported.
    bool fail(const std::string& where, const std::string& what) {
        m_error = where.empty() ? what : where + ": " + what;
        return false;
    }

    // Optional fields leave `out` as it was when absent.
    bool number(const json& o, const char* key, float& out, const std::string& where, bool required = false) {
        auto it = o.find(key);
        if (it == o.end()) return required ? fail(where, std::string("missing \"") + key + "\"") : true;
        if (!it->is_number()) return fail(where, std::string("\"") + key + "\" must be a number");
        // Read as a double so that the range test comes before the narrowing: 1e300 is a finite
        // double but has no float value, and it is refused here.
        double v = it->get<double>();
        if (!std::isfinite(v) || std::abs(v) > 1e9)
            return fail(where, std::string("\"") + key + "\" is out of range");
        out = static_cast<float>(v);
        return true;
    }

    bool integer(const json& o, const char* key, int& out, const std::string& where, bool required = false) {
        auto it = o.find(key);
        if (it == o.end()) return required ? fail(where, std::string("missing \"") + key + "\"") : true;
        if (!it->is_number_integer())
            return fail(where, std::string("\"") + key + "\" must be a whole number");
        // The JSON library stores a non-negative literal as unsigned. It has to be compared as
        // such first: 18446744073709551615 read as a signed 64-bit number would become -1 and pass
        // the range test below.
        if (it->is_number_unsigned()) {
            auto u = it->get<std::uint64_t>();
            if (u > static_cast<std::uint64_t>(std::numeric_limits<int>::max()))
                return fail(where, std::string("\"") + key + "\" is out of range");
            out = static_cast<int>(u);
            return true;
        }
        auto v = it->get<std::int64_t>();
        if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max())
            return fail(where, std::string("\"") + key + "\" is out of range");
        out = static_cast<int>(v);
        return true;
    }

    // Both components are checked before `out` is written, so a failed read never leaves half a
    // vector behind.
    bool vec2(const json& o, const char* key, Vec2& out, const std::string& where) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_array() || it->size() != 2 || !(*it)[0].is_number() || !(*it)[1].is_number())
            return fail(where, std::string("\"") + key + "\" must be two numbers");
        double x = (*it)[0].get<double>(), y = (*it)[1].get<double>();
        if (!std::isfinite(x) || !std::isfinite(y) || std::abs(x) > 1e9 || std::abs(y) > 1e9)
            return fail(where, std::string("\"") + key + "\" is out of range");
        out = {static_cast<float>(x), static_cast<float>(y)};
        return true;
    }

    bool string(const json& o, const char* key, std::string& out, const std::string& where,
                bool required = false) {
        auto it = o.find(key);
        if (it == o.end()) return required ? fail(where, std::string("missing \"") + key + "\"") : true;
        if (!it->is_string()) return fail(where, std::string("\"") + key + "\" must be a text");
        out = it->get<std::string>();
        return true;
    }

    bool boolean(const json& o, const char* key, bool& out, const std::string& where) {
        auto it = o.find(key);
        if (it == o.end()) return true;
        if (!it->is_boolean()) return fail(where, std::string("\"") + key + "\" must be true or false");
        out = it->get<bool>();
        return true;
    }

private:
    std::string& m_error;
};

std::string inQuotes(const std::string& s) {
    return "\"" + s + "\"";
}

// `names` holds the bones accepted so far. It serves both the duplicate test and the rule that a
// parent stands before its children, which is what lets SkeletonNode::create build the tree in one
// pass. On failure `b` may be partly filled; the caller drops it.
bool parseBone(Reader& r, const json& jb, std::size_t index, const SkeletonFileData& file,
               const std::unordered_map<std::string, std::size_t>& names, BoneData& b) {
    std::string where = "bone " + std::to_string(index);
    if (!jb.is_object()) return r.fail(where, "not an object");
    if (!r.string(jb, "name", b.name, where, true)) return false;
    if (b.name.empty()) return r.fail(where, "empty name");
    where = "bone " + inQuotes(b.name);
    if (names.count(b.name)) return r.fail(where, "duplicate name");
    if (!r.string(jb, "parent", b.parent, where)) return false;
    if (!b.parent.empty() && !names.count(b.parent))
        return r.fail(where, "parent " + inQuotes(b.parent) + " is not a bone declared before it");
    if (!r.vec2(jb, "position", b.position, where) || !r.number(jb, "rotation", b.rotation, where) ||
        !r.vec2(jb, "scale", b.scale, where) || !r.integer(jb, "z", b.z, where) ||
        !r.string(jb, "skin", b.skin, where) || !r.vec2(jb, "skinAnchor", b.skinAnchor, where))
        return false;
    auto keys = jb.find("keys");
    if (keys == jb.end()) return true;
    if (!keys->is_array()) return r.fail(where, "\"keys\" must be a list");
    for (std::size_t k = 0; k < keys->size(); ++k) {
        const json& jk = (*keys)[k];
        std::string kw = where + ", key " + std::to_string(k);
        if (!jk.is_object()) return r.fail(kw, "not an object");
        // Fields a key leaves out keep the set-up pose.
        BoneKey key{0, b.position, b.rotation, b.scale, true};
        if (!r.integer(jk, "frame", key.frame, kw, true)) return false;
        if (key.frame < 0 || key.frame > file.duration)
            return r.fail(kw, "frame " + std::to_string(key.frame) + " outside the timeline 0.." +
                                  std::to_string(file.duration));
        // Strictly increasing, not just sorted: applyPose divides by the distance between
        // neighbouring keys, so two keys on the same frame would give a division by zero.
        if (!b.keys.empty() && key.frame <= b.keys.back().frame) return r.fail(kw, "frames must increase");
        if (!r.vec2(jk, "position", key.position, kw) || !r.number(jk, "rotation", key.rotation, kw) ||
            !r.vec2(jk, "scale", key.scale, kw) || !r.boolean(jk, "visible", key.visible, kw))
            return false;
        b.keys.push_back(key);
    }
    return true;
}

bool parseAnimation(Reader& r, const json& ja, std::size_t index, const SkeletonFileData& file,
                    TimelineAnimationData& a) {
    std::string where = "animation " + std::to_string(index);
    if (!ja.is_object()) return r.fail(where, "not an object");
    if (!r.string(ja, "name", a.name, where, true)) return false;
    if (a.name.empty()) return r.fail(where, "empty name");
    where = "animation " + inQuotes(a.name);
    for (const auto& other : file.animations)
        if (other.name == a.name) return r.fail(where, "duplicate name");
    if (!r.integer(ja, "start", a.start, where, true) || !r.integer(ja, "end", a.end, where, true))
        return false;
    // An animation may start and end on the same frame; Timeline::advance has a case for that zero
    // length. The three tests together also keep `end` at or above 0 and `start` within the
    // duration.
    if (a.start < 0 || a.end > file.duration || a.start > a.end)
        return r.fail(where, "frames " + std::to_string(a.start) + ".." + std::to_string(a.end) +
                                 " outside the timeline 0.." + std::to_string(file.duration));
    return true;
}

// --- writing

double rounded(float v) {
    // JSON has no notation for infinity or NaN, so those become 0. Other values keep three
    // decimals: 0.12345 is written as 0.123, and -0.0001 rounds to a negative zero that the last
    // line turns into plain 0.
    if (!std::isfinite(v)) return 0;
    double r = std::round(static_cast<double>(v) * 1000.0) / 1000.0;
    return r == 0 ? 0.0 : r; // no "-0.0" in the file
}

nlohmann::ordered_json pair(Vec2 v) {
    return nlohmann::ordered_json::array({rounded(v.x), rounded(v.y)});
}

// An indent of -1 puts everything on one line. The replace handler substitutes bytes that are not
// valid UTF-8, where the default handler would throw.
std::string dumpLine(const nlohmann::ordered_json& j) {
    return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// --- the parsed-file cache. It holds only parsed data (no textures or nodes), so it
// may outlive any Engine; an entry is reused only while the file's text is unchanged,
// so a file rewritten in place (tests, tools) is parsed again.

struct CacheEntry {
    std::string path;
    std::string text;
    std::shared_ptr<const SkeletonFileData> data; // null: malformed
    // A malformed file is cached together with its message, so a second load of the same text
    // reports the same error without parsing again.
    std::string error;
};

constexpr std::size_t kCacheSize = 8;
std::mutex g_cacheMutex;
std::vector<CacheEntry> g_cache; // least recently used first

// One object for the whole process, recognised by its address: loadSkeletonData tells a failed
// load by comparing with it. A valid file with no bones gets an object of its own and so is not
// taken for a failure.
const std::shared_ptr<const SkeletonFileData>& emptyData() {
    static const std::shared_ptr<const SkeletonFileData> empty = std::make_shared<SkeletonFileData>();
    return empty;
}

std::shared_ptr<const SkeletonFileData> loadSkeletonFile(const std::string& name) {
    FileSystem& fs = files();
    std::optional<std::string> text = fs.readText(name);
    if (!text) {
        fs.reportMissing("skeleton", name);
        return emptyData();
    }
    std::string path = fs.fullPath(name);
    // What a hit needs: the text is only for telling the entry apart, and is large.
    std::shared_ptr<const SkeletonFileData> data;
    std::string error;
    bool found = false;
    {
        std::lock_guard lock(g_cacheMutex);
        auto it = std::find_if(g_cache.begin(), g_cache.end(),
                               [&](const CacheEntry& e) { return e.path == path && e.text == *text; });
        if (it != g_cache.end()) {
            // Moves the hit to the back, the most recently used end. With entries A, B, C and a
            // hit on A the order becomes B, C, A, and B is the next to be evicted.
            std::rotate(it, it + 1, g_cache.end());
            data = g_cache.back().data;
            error = g_cache.back().error;
            found = true;
        }
    }
    // Parsing runs with the lock released, so a large file does not hold up other users of the
    // cache. `data` stays null when the parse fails.
    if (!found) {
        auto parsed = std::make_shared<SkeletonFileData>();
        if (parseSkeletonFile(*text, *parsed, error)) data = std::move(parsed);
        std::lock_guard lock(g_cacheMutex);
        // Room is made before the push and under the same lock, so the cache holds at most eight
        // entries.
        if (g_cache.size() >= kCacheSize) g_cache.erase(g_cache.begin());
        g_cache.push_back(CacheEntry{std::move(path), std::move(*text), data, error});
    }
    if (data) return data;
    // Once per engine: the log is the engine's, and this exact line names the file.
    std::string line = "malformed skeleton " + inQuotes(name) + ": " + error;
    // The cut comes before the lookup, so the text searched for is exactly the text logged.
    // Searching for the longer line would miss the shortened one and log it again on each load.
    line.resize(std::min<std::size_t>(line.size(), 900)); // the log keeps lines under 1 KB
    if (!engine().log().contains(line)) logLine("skeleton", "%s", line.c_str());
    return emptyData();
}

} // namespace

// For callers that must tell a failed load from a loaded file: a missing or malformed file gives
// null here, where the internal loader gives the shared empty object.
std::shared_ptr<const SkeletonFileData> loadSkeletonData(const std::string& file) {
    auto data = loadSkeletonFile(file);
    return data == emptyData() ? nullptr : data;
}

// Everything is built in a local and moved to `out` only at the end. After a failure `out` is
// therefore empty and `error` holds the reason; after a success `error` is cleared.
bool parseSkeletonFile(std::string_view text, SkeletonFileData& out, std::string& error) {
    out = {};
    json root = json::parse(text.begin(), text.end(), nullptr, false);
    Reader r(error);
    if (root.is_discarded()) return r.fail("", "not valid JSON");
    if (!root.is_object()) return r.fail("", "not a JSON object");
    SkeletonFileData file;
    if (!r.integer(root, "version", file.version, "", true)) return false;
    if (file.version != 1) return r.fail("", "unsupported version " + std::to_string(file.version));
    // Read before the bones and animations, because parseBone and parseAnimation check their
    // frames against it.
    if (!r.integer(root, "duration", file.duration, "", true)) return false;
    if (file.duration < 0) return r.fail("", "negative duration");

    auto bones = root.find("bones");
    if (bones == root.end() || !bones->is_array()) return r.fail("", "\"bones\" must be a list");
    std::unordered_map<std::string, std::size_t> names;
    for (std::size_t i = 0; i < bones->size(); ++i) {
        BoneData b;
        if (!parseBone(r, (*bones)[i], i, file, names, b)) return false;
        names.emplace(b.name, i);
        file.bones.push_back(std::move(b));
    }
    auto animations = root.find("animations");
    if (animations == root.end() || !animations->is_array())
        return r.fail("", "\"animations\" must be a list");
    for (std::size_t i = 0; i < animations->size(); ++i) {
        TimelineAnimationData a;
        if (!parseAnimation(r, (*animations)[i], i, file, a)) return false;
        file.animations.push_back(std::move(a));
    }
    out = std::move(file);
    error.clear();
    return true;
}

std::string writeSkeletonFile(const SkeletonFileData& data) {
    using ojson = nlohmann::ordered_json;
    // One bone head and one key per line: diffable, and still small.
    std::string s = "{\n  \"version\": " + std::to_string(data.version) +
                    ",\n  \"duration\": " + std::to_string(data.duration) + ",\n  \"bones\": [";
    for (std::size_t i = 0; i < data.bones.size(); ++i) {
        const BoneData& b = data.bones[i];
        ojson head = {{"name", b.name},
                      {"parent", b.parent},
                      {"position", pair(b.position)},
                      {"rotation", rounded(b.rotation)},
                      {"scale", pair(b.scale)},
                      {"z", b.z},
                      {"skin", b.skin},
                      {"skinAnchor", pair(b.skinAnchor)}};
        std::string line = dumpLine(head);
        // dumpLine returned a closed object such as {"name":"arm"}. Its last brace is taken off so
        // that the keys can follow, and it is put back after the key list.
        line.pop_back(); // reopen the object for its keys
        s += (i ? ",\n    " : "\n    ") + line + ", \"keys\": [";
        for (std::size_t k = 0; k < b.keys.size(); ++k) {
            const BoneKey& key = b.keys[k];
            ojson jk = {{"frame", key.frame},
                        {"position", pair(key.position)},
                        {"rotation", rounded(key.rotation)},
                        {"scale", pair(key.scale)},
                        {"visible", key.visible}};
            s += (k ? ",\n      " : "\n      ") + dumpLine(jk);
        }
        s += b.keys.empty() ? "]}" : "\n    ]}";
    }
    s += data.bones.empty() ? "],\n  \"animations\": [" : "\n  ],\n  \"animations\": [";
    for (std::size_t i = 0; i < data.animations.size(); ++i) {
        const TimelineAnimationData& a = data.animations[i];
        ojson ja = {{"name", a.name}, {"start", a.start}, {"end", a.end}};
        s += (i ? ",\n    " : "\n    ") + dumpLine(ja);
    }
    s += data.animations.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return s;
}

// --- Bone

void Bone::addSkin(std::shared_ptr<Node> skin) {
    // A skin is listed and also made a child. Being a child gets it drawn, while the list lets
    // displaySkin tell skins from other children, such as child bones. It starts hidden until
    // displaySkin picks it, and null is ignored.
    if (!skin) return;
    skin->setVisible(false);
    m_skins.push_back(skin);
    addChild(std::move(skin));
}

void Bone::displaySkin(Node* skin, bool hideOthers) {
    // nullptr shows none (with hideOthers, the bone then draws nothing of its own).
    if (skin) {
        auto it =
            std::find_if(m_skins.begin(), m_skins.end(), [&](const auto& s) { return s.get() == skin; });
        ENG_CHECK(it != m_skins.end(),
                  "displaySkin: the picture is not one of this bone's skins (addSkin first)");
        skin->setVisible(true);
    }
    // Without hideOthers, skins shown earlier stay visible beside the new one and m_displayed
    // names just the latest. A null skin without hideOthers changes no visibility and only clears
    // m_displayed.
    if (hideOthers)
        for (const auto& s : m_skins)
            if (s.get() != skin) s->setVisible(false);
    m_displayed = skin;
}

void Bone::describe(nlohmann::json& out) const {
    Node::describe(out);
    out["skins"] = m_skins.size();
    if (m_displayed) out["skin"] = m_displayed->lookName();
}

// --- SkeletonNode

SkeletonNode::SkeletonNode() : m_data(emptyData()) {}

std::shared_ptr<SkeletonNode> SkeletonNode::create(const std::string& file) {
    return create(loadSkeletonFile(file), file);
}

std::shared_ptr<SkeletonNode> SkeletonNode::create(std::shared_ptr<const SkeletonFileData> data,
                                                   std::string name) {
    auto node = std::make_shared<SkeletonNode>();
    node->m_file = std::move(name);
    node->m_data = data ? std::move(data) : emptyData();
    std::unordered_map<std::string, Bone*> byName;
    for (const BoneData& b : node->m_data->bones) {
        auto bone = std::make_shared<Bone>();
        bone->setName(b.name);
        bone->setPosition(b.position);
        bone->setRotation(b.rotation);
        bone->setScaleX(b.scale.x);
        bone->setScaleY(b.scale.y);
        if (!b.skin.empty()) {
            auto sprite = Sprite::create(b.skin);
            sprite->setAnchor(b.skinAnchor);
            Node* raw = sprite.get();
            bone->addSkin(std::move(sprite));
            bone->displaySkin(raw);
        }
        // The parser guarantees that a parent comes before its children.
        Node* parent = b.parent.empty() ? static_cast<Node*>(node.get()) : byName.at(b.parent);
        // Both raw pointers are stored before `bone` is moved into its parent, which empties the
        // shared pointer.
        byName.emplace(b.name, bone.get());
        // Kept in file order, since bindBones pairs bones with tracks by this index when node and
        // timeline share their data.
        node->m_bones.push_back(bone.get());
        parent->addChild(std::move(bone), b.z);
    }
    return node;
}

Bone* SkeletonNode::boneByName(const std::string& name) const {
    for (Bone* b : m_bones)
        if (b->name() == name) return b;
    return nullptr;
}

// --- Timeline

std::shared_ptr<Timeline> Timeline::create(const std::string& file) {
    return create(loadSkeletonFile(file), file);
}

std::shared_ptr<Timeline> Timeline::create(std::shared_ptr<const SkeletonFileData> data, std::string name) {
    auto t = std::make_shared<Timeline>();
    t->m_file = std::move(name);
    t->m_data = data ? std::move(data) : emptyData();
    return t;
}

const TimelineAnimationData* Timeline::findAnimation(const std::string& name) const {
    if (!m_data) return nullptr;
    for (const auto& a : m_data->animations)
        if (a.name == name) return &a;
    return nullptr;
}

bool Timeline::hasAnimation(const std::string& animation) const {
    return findAnimation(animation) != nullptr;
}

// Restarts from the first frame even if the same animation is running, and poses the bones at once
// instead of waiting for the next advance. An unknown name is logged and leaves the current
// animation as it was.
void Timeline::play(const std::string& animation, bool loop) {
    const TimelineAnimationData* a = findAnimation(animation);
    if (!a) {
        logLine("skeleton", "unknown animation \"%s\" in \"%s\"", animation.c_str(), m_file.c_str());
        return;
    }
    m_current = a->name;
    m_start = a->start;
    m_end = a->end;
    m_frame = a->start;
    m_loop = loop;
    m_playing = true;
    applyPose();
}

int Timeline::currentFrame() const {
    return static_cast<int>(std::floor(m_frame));
}

// The bones must be bound before the pose, because applyPose writes through m_boneRefs.
void Timeline::startWithTarget(Node* target) {
    Action::startWithTarget(target);
    bindBones(target);
    applyPose();
}

// Fills m_boneRefs so that entry i belongs to m_data->bones[i]. Without data, or with a target
// that is not a SkeletonNode, the list stays empty and applyPose does nothing. A track whose bone
// the target lacks keeps an empty reference and is skipped.
void Timeline::bindBones(Node* target) {
    m_boneRefs.clear();
    m_keyCursors.assign(m_data ? m_data->bones.size() : 0, 0);
    auto* skeleton = dynamic_cast<SkeletonNode*>(target);
    if (!m_data || !skeleton) return;
    m_boneRefs.resize(m_data->bones.size());
    // The same parsed file lines up by index; another file's skeleton by bone name.
    const bool sameFile = skeleton->m_data == m_data && skeleton->m_bones.size() == m_data->bones.size();
    for (std::size_t i = 0; i < m_data->bones.size(); ++i) {
        Bone* bone = sameFile ? skeleton->m_bones[i] : skeleton->boneByName(m_data->bones[i].name);
        if (bone) m_boneRefs[i] = NodeRef<Bone>(bone);
    }
}

// Sixty frames pass per unit of dt at speed 1, so a dt of 0.1 moves on by 6 frames. A negative
// speed counts as 0, so the timeline does not run backwards.
double Timeline::advance(double dt) {
    if (!m_playing) return 0;
    m_frame += 60.0 * std::max(0.0f, m_speed) * dt;
    // Steps such as 1.5 or 2.4 frames are not exact in binary; snapping keeps floor()
    // from showing frame n - 1 when n has been reached.
    const double whole = std::round(m_frame);
    if (std::abs(m_frame - whole) < 1e-4) m_frame = whole;
    const bool reachedEnd = m_frame >= m_end;
    if (reachedEnd) {
        if (m_loop) {
            // The part beyond the end carries over: with start 10, end 20 and frame 23 the new
            // frame is 13, and frame 20 goes straight to 10. fmod also handles a step longer than
            // the whole loop. It would give NaN for a length of 0, hence the test.
            const double length = m_end - m_start;
            m_frame = m_start + (length > 0 ? std::fmod(m_frame - m_end, length) : 0.0);
        } else {
            m_frame = m_end;
            m_playing = false;
        }
    }
    // Posed before the callback, so the callback finds the bones at the frame just reached, and a
    // play() inside it is not overwritten afterwards.
    applyPose();
    if (reachedEnd && m_lastFrame) {
        // A copy: the callback may replace itself, or call play(), while it runs.
        auto callback = m_lastFrame;
        callback();
    }
    return 0;
}

void Timeline::applyPose() {
    if (!m_data) return;
    for (std::size_t i = 0; i < m_boneRefs.size() && i < m_data->bones.size(); ++i) {
        const std::vector<BoneKey>& keys = m_data->bones[i].keys;
        if (keys.empty()) continue;
        // A plain pointer: posing runs no call-back that could remove the bone.
        Bone* bone = m_boneRefs[i].get();
        if (!bone) continue;
        // The first key after the frame. Frames move on a little each step, so the key found
        // last time, or the one after it, is nearly always the answer; else a search.
        std::size_t& cursor = m_keyCursors[i];
        // True when k is the index of the first key later than m_frame; 0 means before the first
        // key and keys.size() means at or past the last. With keys at 0, 10 and 20 and frame 12
        // the answer is 2.
        auto after = [&](std::size_t k) {
            return (k == 0 || keys[k - 1].frame <= m_frame) && (k == keys.size() || m_frame < keys[k].frame);
        };
        // Each bound is tested before its call, since the lambda indexes `keys` with k - 1 and k.
        // If the first test holds, the cursor stays; if the second holds, it moves up by one
        // below; a jump such as a loop or play() falls through to the binary search.
        if (!(cursor <= keys.size() && after(cursor)) && !(cursor < keys.size() && after(cursor + 1)))
            cursor = static_cast<std::size_t>(
                std::upper_bound(keys.begin(), keys.end(), m_frame,
                                 [](double f, const BoneKey& k) { return f < k.frame; }) -
                keys.begin());
        else if (!after(cursor))
            ++cursor;
        const auto next = keys.begin() + static_cast<std::ptrdiff_t>(cursor);
        BoneKey pose;
        // Outside the keyed range the nearest key holds, so nothing is extrapolated.
        if (next == keys.begin()) {
            pose = keys.front();
        } else if (next == keys.end()) {
            pose = keys.back();
        } else {
            const BoneKey& a = *(next - 1);
            const BoneKey& b = *next;
            // For keys at 10 and 20 and frame 12.5, t is 0.25. The subtraction is done in double,
            // and the parser's strictly increasing frames keep the divisor above 0.
            const float t = static_cast<float>((m_frame - a.frame) / (b.frame - a.frame));
            auto mix = [t](float x, float y) { return x + (y - x) * t; };
            pose.position = {mix(a.position.x, b.position.x), mix(a.position.y, b.position.y)};
            // Plain degrees, so keys 0 and 720 spin the bone twice.
            pose.rotation = mix(a.rotation, b.rotation);
            pose.scale = {mix(a.scale.x, b.scale.x), mix(a.scale.y, b.scale.y)};
            // Visibility does not blend: the earlier key's value holds until the next key's frame
            // is reached.
            pose.visible = a.visible;
        }
        bone->setPosition(pose.position);
        bone->setRotation(pose.rotation);
        bone->setScaleX(pose.scale.x);
        bone->setScaleY(pose.scale.y);
        bone->setVisible(pose.visible);
    }
}

// The copy starts at the first frame and is playing whenever an animation was chosen, even if the
// original has finished. It has no bones yet; startWithTarget binds them to its own target.
ActionPtr Timeline::clone() const {
    // A fresh player of the same file and animation; the callback usually refers to
    // the original's owner, so it is not copied.
    auto t = std::make_shared<Timeline>();
    t->m_file = m_file;
    t->m_data = m_data;
    t->m_current = m_current;
    t->m_start = m_start;
    t->m_end = m_end;
    t->m_frame = m_start;
    t->m_speed = m_speed;
    t->m_loop = m_loop;
    t->m_playing = !m_current.empty();
    return t;
}

} // namespace eng
